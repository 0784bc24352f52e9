#include "io/infomgr_cache_entries.h"

#include "io/infomgr_binding.h"

// Without a command cache every entry goes straight to the library.

IMSTATUS InfoMgrEnumObject2(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMHANDLE* outChild,
                            uintptr_t reserved1, uintptr_t reserved2)
{
    return InfoMgrEnumObject(parent, enumerationCode, index, outChild, reserved1, reserved2);
}

IMSTATUS InfoMgrGetObjectInfo2(IMHANDLE handle, uint32_t infoCode, uint32_t reserved, void* buffer,
                               uint32_t* inOutSize)
{
    return InfoMgrGetObjectInfo(handle, infoCode, reserved, buffer, inOutSize);
}

IMSTATUS InfoMgrSetObjectInfo2(IMHANDLE handle, uint32_t setCode, uint32_t reserved, void* buffer,
                               uint32_t* inOutSize)
{
    return InfoMgrSetObjectInfo(handle, setCode, reserved, buffer, inOutSize);
}

IMSTATUS InfoMgrControlObject2(IMHANDLE handle, uint32_t controlCode, uint32_t direction, uint32_t,
                               void* record, uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2)
{
    return InfoMgrControlObject(handle, controlCode, direction, record, inOutRecordSize, reserved1, reserved2);
}
