// The host's own array controllers that answer a controller-parameters read.
#pragma once

#include "common/ctlmap.h"
#include "common/ctlstring.h"
#include "io/imhandleiterator.h"

class LocalArrayControllerIterator : public IMHandleIterator {
public:
    // Board identifiers carry the maker's PCI vendor number in the high half;
    // lower identifiers belong to other makers' boards.
    static constexpr uint32_t kMinimumBoardIdentifier = 0x4A2B0000;

    LocalArrayControllerIterator();

    Common::string getAccessID(IMHANDLE handle);
    // False when the controller answered with an access id that is no text: it has none here,
    // but which id it has is not known.
    bool accessIDRead(IMHANDLE handle) const;
    _INFOMGR_HOST_DEVICE_INFO getHostDeviceInfo(IMHANDLE handle);
    // False when a controller of the host's list may have been left out for a failed read (its
    // listing entry, its record or the parameters read): what it would have told (its ports, its
    // access id) is not known.
    bool everyControllerAnswered() const { return m_everyAnswered; }

private:
    void examine(IMHANDLE child);

    bool m_everyAnswered = true;
    Common::map<IMHANDLE, Common::string> m_accessIds;
    Common::map<IMHANDLE, bool> m_accessIdsUnread;
    Common::map<IMHANDLE, _INFOMGR_HOST_DEVICE_INFO> m_hostDeviceInfo;
};
