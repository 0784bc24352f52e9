// The host's fibre-channel host bus adapters.
#pragma once

#include "common/ctlmap.h"
#include "io/imhandleiterator.h"

class FibreHBAIterator : public IMHandleIterator {
public:
    FibreHBAIterator();

    _INFOMGR_FIBRE_DEVICE_INFO getFibreDeviceInfo(IMHANDLE handle);
    _INFOMGR_HOST_DEVICE_INFO getHostDeviceInfo(IMHANDLE handle);
    // False when an adapter of the host's list may have been left out for a failed read (its
    // listing entry or one of its records): which ports it has is not known.
    bool everyAdapterAnswered() const { return m_everyAnswered; }

private:
    void examine(IMHANDLE child);

    bool m_everyAnswered = true;
    Common::map<IMHANDLE, _INFOMGR_FIBRE_DEVICE_INFO> m_fibreDeviceInfo;
    Common::map<IMHANDLE, _INFOMGR_HOST_DEVICE_INFO> m_hostDeviceInfo;
};
