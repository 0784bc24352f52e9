// The external array controllers seen through one adapter.
#pragma once

#include "common/ctlmap.h"
#include "io/imhandleiterator.h"

class RemoteArrayControllerIterator : public IMHandleIterator {
public:
    explicit RemoteArrayControllerIterator(IMHANDLE adapterHandle);

    _INFOMGR_REMOTE_DEVICE_INFO getRemoteDeviceInfo(IMHANDLE handle);

private:
    void examine(IMHANDLE child);

    Common::map<IMHANDLE, _INFOMGR_REMOTE_DEVICE_INFO> m_remoteDeviceInfo;
};
