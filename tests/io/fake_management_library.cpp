// A minimal management library for the binding tests. Built twice: complete,
// and without InfoMgrSetObjectInfo, so that the entry points after it exist
// but lie beyond the gap where the binding must stop.
#include "io/infomgr_abi.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
char rootObject;
}

FAKE_EXPORT IMSTATUS InfoMgrInitStatus(void) { return 0x4E4E0001; }
FAKE_EXPORT IMSTATUS InfoMgrOpenObject(IMHANDLE, uint32_t objectClass, IMHANDLE* outHandle, uintptr_t, uintptr_t) {
    *outHandle = &rootObject;
    return objectClass;
}
FAKE_EXPORT IMSTATUS InfoMgrCloseObject(IMHANDLE handle) { return handle == &rootObject ? 0 : 0x4E4E0002; }
FAKE_EXPORT IMSTATUS InfoMgrEnumObject(IMHANDLE, uint32_t, uint32_t index, IMHANDLE*, uintptr_t, uintptr_t) {
    return index == 0 ? InfoMgr::kStatusNoMoreObjects : 0x4E4E0003;
}
FAKE_EXPORT IMSTATUS InfoMgrGetObjectInfo(IMHANDLE, uint32_t code, uint32_t, void*, uint32_t* size) {
    return code + *size;
}
#ifndef FAKE_WITHOUT_SET_OBJECT_INFO
FAKE_EXPORT IMSTATUS InfoMgrSetObjectInfo(IMHANDLE, uint32_t code, uint32_t, void*, uint32_t*) { return code; }
#endif
FAKE_EXPORT IMSTATUS InfoMgrControlObject(IMHANDLE, uint32_t code, uint32_t direction, void*, uint32_t*, void*,
                                          uint32_t) {
    return code + direction;
}
FAKE_EXPORT IMSTATUS InfoMgrUnregisterObject(uint32_t a) { return a; }
FAKE_EXPORT IMSTATUS InfoMgrRegisterObject(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a * 1000 + b * 100 + c * 10 + d;
}
FAKE_EXPORT IMSTATUS InfoMgrLockObject(uint32_t a, uint32_t b, uint32_t c) { return a * 100 + b * 10 + c; }
FAKE_EXPORT IMSTATUS InfoMgrUnlockObject(uint32_t a, uint32_t b, uint32_t c) { return a * 100 + b * 10 + c + 1; }
