// The program's entry into the management library. The library is loaded by
// its bare name on the first InfoMgrInitStatus and never unloaded; every other
// function forwards to the library's entry point of the same name.
#pragma once

#include "io/infomgr_abi.h"

IMSTATUS InfoMgrInitStatus();
IMSTATUS InfoMgrOpenObject(IMHANDLE parent, uint32_t objectClass, IMHANDLE* outHandle, uintptr_t reserved1,
                           uintptr_t reserved2);
IMSTATUS InfoMgrCloseObject(IMHANDLE handle);
IMSTATUS InfoMgrEnumObject(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMHANDLE* outChild,
                           uintptr_t reserved1, uintptr_t reserved2);
IMSTATUS InfoMgrGetObjectInfo(IMHANDLE handle, uint32_t infoCode, uint32_t reserved, void* buffer, uint32_t* inOutSize);
IMSTATUS InfoMgrSetObjectInfo(IMHANDLE handle, uint32_t setCode, uint32_t reserved, void* buffer, uint32_t* inOutSize);
IMSTATUS InfoMgrControlObject(IMHANDLE handle, uint32_t controlCode, uint32_t direction, void* record,
                              uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2);
IMSTATUS InfoMgrUnregisterObject(uint32_t word1);
IMSTATUS InfoMgrRegisterObject(uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4);
IMSTATUS InfoMgrLockObject(uint32_t word1, uint32_t word2, uint32_t word3);
IMSTATUS InfoMgrUnlockObject(uint32_t word1, uint32_t word2, uint32_t word3);

// Named like library functions but answered here: the library's own cache
// files are not supported.
IMSTATUS InfoMgrSaveCache(IMHANDLE handle, const char* fileName);
IMSTATUS InfoMgrRestoreCache(const char* fileName);
