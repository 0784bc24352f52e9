#include "io/localarraycontrolleriterator.h"

#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "io/concretebmicdevice.h"
#include "io/handle_enumeration.h"
#include "io/infomgr_binding.h"
#include "io/infomgr_cache_entries.h"

#include <cstring>

namespace {

// A controller is listed only when it answers this read (resent while it reports a
// transient condition); its access identifier comes with the answer.
bool senseControllerParameters(IMHANDLE handle, Common::string& accessId) {
    ConcreteBMICDevice controller(handle, false, LayoutLimits::FIXED_LOGICAL_DRIVES,
                                  LayoutLimits::FIXED_PHYSICAL_DRIVES);
    SenseControllerCommand<SenseControllerParametersTrait> sense(0, 0);
    if (!sense(controller)) return false;
    const char* id = sense.result()->sAccessID;
    accessId = Common::string(id, strnlen(id, sizeof(sense.result()->sAccessID)));
    return true;
}

}  // namespace

LocalArrayControllerIterator::LocalArrayControllerIterator() {
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess) return;
    HandleEnumeration::ClassRoot root(InfoMgr::kClassLocalArrayControllers);
    if (!root.isOpen()) return;
    HandleEnumeration::forEachChild(root.handle(), InfoMgr::kEnumHostDevices,
                                    [this](IMHANDLE child) { examine(child); });
}

void LocalArrayControllerIterator::examine(IMHANDLE child) {
    _INFOMGR_HOST_DEVICE_INFO info{};
    uint32_t size = sizeof(info);
    if (InfoMgrGetObjectInfo2(child, InfoMgr::kInfoHostDevice, 0, &info, &size) != InfoMgr::kStatusSuccess) return;
    if (info.dwDeviceKind != InfoMgr::kDeviceKindArrayController || info.dwBoardId < kMinimumBoardIdentifier) return;
    Common::string accessId;
    if (!senseControllerParameters(child, accessId)) {
        m_everyAnswered = false;
        return;
    }
    Insert(child);
    m_accessIds[child] = accessId;
    m_hostDeviceInfo[child] = info;
}

Common::string LocalArrayControllerIterator::getAccessID(IMHANDLE handle) { return m_accessIds[handle]; }

_INFOMGR_HOST_DEVICE_INFO LocalArrayControllerIterator::getHostDeviceInfo(IMHANDLE handle) {
    return m_hostDeviceInfo[handle];
}
