// Physical and tape drives are listed the same way: each child with its device index.
#pragma once

#include <unordered_map>

#include "io/handle_enumeration.h"
#include "io/imhandleiterator.h"
#include "io/infomgr_binding.h"

namespace DeviceIndexEnumeration {

// False when the library could not be reached or a child's index could not be read whole (that
// child is left out).
template <class Record>
bool collect(IMHANDLE controllerHandle, uint32_t enumerationCode, IMHandleIterator& handles,
             std::unordered_map<IMHANDLE, Record>& records) {
    HandleEnumeration::touchClassRoots();
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess) return false;
    bool everyIndexRead = true;
    HandleEnumeration::forEachChild(controllerHandle, enumerationCode, [&](IMHANDLE child) {
        _INFOMGR_DEVICE_INDEX index;
        // An index shorter than its field is no index: the zeroed rest would name another drive.
        if (!HandleEnumeration::readWholeRecord(child, InfoMgr::kInfoDeviceIndex, index)) {
            everyIndexRead = false;
            return;
        }
        handles.Insert(child);
        Record record;
        record.deviceIndex = index.dwDeviceIndex;
        records[child] = record;
    });
    return everyIndexRead;
}

}  // namespace DeviceIndexEnumeration
