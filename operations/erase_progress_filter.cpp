/*
 * Builds a filter that chains four checks: not remote, controller status, virtual state cache, and
 * last the drive's own erase status. The last check turns the status into one of the caller's two
 * reasons and falls back to noWordReason when that reason is null. An accepted drive therefore has
 * an erase status and a word in the controller's record.
 */
#include "operations/erase_progress_filter.h"

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "operations/erase_state_request.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/filterisvirtualstatecacheempty.h"
#include "operations/settings_support.h"
#include "schema/storagemodnames.h"

namespace Operations {
namespace EraseState {

namespace LD = Interface::StorageMod::LogicalDrive;

namespace {

// The reason of the erase status, then that of a drive without an erase word.
const char* eraseReason(const Core::Device& device, const char* completed, const char* notCompleted) {
    // A drive without the attribute is refused whatever the caller passed, so null arguments do
    // not let it through.
    if (!device.hasAttribute(LD::ATTR_NAME_ERASE_STATUS))
        return Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_RUNNING;
    const char* reason = device.getValueFor(LD::ATTR_NAME_ERASE_STATUS) == LD::ATTR_VALUE_ERASE_STATUS_COMPLETED
                             ? completed
                             : notCompleted;
    // A null reason does not accept the drive yet. With completed null and a completed erase, the
    // answer is whatever noWordReason gives, and only null from there accepts.
    return reason != nullptr ? reason : noWordReason(device);
}

}  // namespace

Common::shared_ptr<Core::Filter> progressFilter(const char* completed, const char* notCompleted) {
    // The lambda copies the two pointers, not the text behind them, so the strings must live as
    // long as the filter.
    return Core::makeVerdictFilter([completed, notCompleted](Settings::DevicePtr device) {
        return Core::firstRefusal([&] { return Settings::notRemote(device); },
                                  [&] { return Settings::verdictOf<FilterControllerStatus>(device); },
                                  [&] { return Settings::verdictOf<FilterIsVirtualStateCacheEmpty>(device); },
                                  [&] {
                                      const char* reason = eraseReason(*device, completed, notCompleted);
                                      // A default FilterReturn stands for acceptance, so null has
                                      // to be translated rather than passed on as a reason.
                                      return reason != nullptr ? Core::FilterReturn(reason) : Core::FilterReturn();
                                  });
    });
}

}  // namespace EraseState
}  // namespace Operations
