// The external array controllers seen through one adapter.
#pragma once

#include "common/ctlmap.h"
#include "io/imhandleiterator.h"

class RemoteArrayControllerIterator : public IMHandleIterator {
public:
    explicit RemoteArrayControllerIterator(IMHANDLE adapterHandle);

    _INFOMGR_REMOTE_DEVICE_INFO getRemoteDeviceInfo(IMHANDLE handle);
    // False when a device behind the adapter may have been left out for a failed read (its listing
    // entry, or its record missing or cut short): which controllers it reaches is not known.
    bool everyDeviceAnswered() const { return m_everyAnswered; }

private:
    void examine(IMHANDLE child);

    bool m_everyAnswered = true;

    Common::map<IMHANDLE, _INFOMGR_REMOTE_DEVICE_INFO> m_remoteDeviceInfo;
};
