// The host's fibre-channel host bus adapters.
#pragma once

#include "common/ctlmap.h"
#include "io/imhandleiterator.h"

class FibreHBAIterator : public IMHandleIterator {
public:
    FibreHBAIterator();

    _INFOMGR_FIBRE_DEVICE_INFO getFibreDeviceInfo(IMHANDLE handle);
    _INFOMGR_HOST_DEVICE_INFO getHostDeviceInfo(IMHANDLE handle);

private:
    void examine(IMHANDLE child);

    Common::map<IMHANDLE, _INFOMGR_FIBRE_DEVICE_INFO> m_fibreDeviceInfo;
    Common::map<IMHANDLE, _INFOMGR_HOST_DEVICE_INFO> m_hostDeviceInfo;
};
