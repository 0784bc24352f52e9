/*
 * Builds, during construction, the list of array controllers that answer, keeping each one's
 * access identifier and host device record. The constructor hands each child of the class root to
 * examine, which reads its record, filters it, and sends it a controller command before inserting
 * it. A child whose reads fail is left out and clears m_everyAnswered. The getters then answer
 * from the stored maps without asking the controller again.
 */
#include "io/localarraycontrolleriterator.h"

#include "commands/commandtraits.h"
#include "commands/reply_checks.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "io/concretebmicdevice.h"
#include "io/handle_enumeration.h"
#include "io/infomgr_binding.h"

#include <cstring>

namespace {

// A controller is listed only when it answers this read (resent while it reports a
// transient condition); its access identifier comes with the answer. A field that holds no text
// was not read as the controller wrote it: no identifier is taken from it, and `accessIdRead` says so.
bool senseControllerParameters(IMHANDLE handle, Common::string& accessId, bool& accessIdRead) {
    ConcreteBMICDevice controller(handle, false, LayoutLimits::FIXED_LOGICAL_DRIVES,
                                  LayoutLimits::FIXED_PHYSICAL_DRIVES);
    SenseControllerCommand<SenseControllerParametersTrait> sense(0, 0);
    if (!sense(controller)) return false;
    const char* id = sense.result()->sAccessID;
    // The length is bounded by the field, so an identifier filling it completely needs no
    // terminator.
    const std::size_t length = strnlen(id, sizeof(sense.result()->sAccessID));
    accessIdRead = ReplyChecks::textOrZeros(id, length);
    if (accessIdRead) accessId = Common::string(id, length);
    return true;
}

}  // namespace

LocalArrayControllerIterator::LocalArrayControllerIterator() {
    if (InfoMgrInitStatus() != InfoMgr::kStatusSuccess) return;
    HandleEnumeration::ClassRoot root(InfoMgr::kClassLocalArrayControllers);
    if (!root.isOpen()) return;
    if (!HandleEnumeration::forEachChild(root.handle(), InfoMgr::kEnumHostDevices,
                                         [this](IMHANDLE child) { examine(child); }))
        m_everyAnswered = false;
}

void LocalArrayControllerIterator::examine(IMHANDLE child) {
    _INFOMGR_HOST_DEVICE_INFO info;
    if (!HandleEnumeration::readWholeRecord(child, InfoMgr::kInfoHostDevice, info)) {
        m_everyAnswered = false;
        return;
    }
    // A child skipped here leaves m_everyAnswered alone, and no command is sent to it; a board
    // identifier equal to the minimum passes.
    if (info.dwDeviceKind != InfoMgr::kDeviceKindArrayController || info.dwBoardId < kMinimumBoardIdentifier) return;
    Common::string accessId;
    bool accessIdRead = true;
    if (!senseControllerParameters(child, accessId, accessIdRead)) {
        m_everyAnswered = false;
        return;
    }
    // Reached only after both reads succeeded, so a listed handle has its record stored too.
    Insert(child);
    m_accessIds[child] = accessId;
    if (!accessIdRead) m_accessIdsUnread[child] = true;
    m_hostDeviceInfo[child] = info;
}

// An unread identifier comes back empty; accessIDRead tells that case apart.
Common::string LocalArrayControllerIterator::getAccessID(IMHANDLE handle) { return m_accessIds[handle]; }

// Only unread identifiers are recorded, so a handle that was never listed also gives true.
bool LocalArrayControllerIterator::accessIDRead(IMHANDLE handle) const {
    return m_accessIdsUnread.find(handle) == m_accessIdsUnread.end();
}

_INFOMGR_HOST_DEVICE_INFO LocalArrayControllerIterator::getHostDeviceInfo(IMHANDLE handle) {
    return m_hostDeviceInfo[handle];
}
