/*
 * Flushes a controller's cache or disables it, by one controller command whose flag tells the two
 * apart. The filter admits a controller after checking its cache state, its cache board and its
 * redundancy role, while the capability tree offers the two flag values. The write reads the
 * chosen value from the arguments, builds the request and sends it through the controller's BMIC
 * interface.
 */
#include "operations/writeflushdisablecache.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/setcontrollercommand.h"
#include "core/argumentproblem.h"
#include "operations/filters/filterisvirtualstatecacheempty.h"
#include "operations/settings_support.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace CAC = Interface::ConfigMod::ArrayController;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
using Settings::DevicePtr;

// A controller without the state stands alone and may act on its cache.
bool activeOrPrimary(const Core::Device& device) {
    if (!device.hasAttribute(AC::ATTR_NAME_REDUNDANT_STATE)) return true;
    const Common::string state = device.getValueFor(AC::ATTR_NAME_REDUNDANT_STATE);
    // With a state present, just these two values pass; any other text refuses the operation.
    return state == AC::ATTR_VALUE_REDUNDANT_STATE_ACTIVE || state == AC::ATTR_VALUE_REDUNDANT_STATE_PRIMARY;
}

}  // namespace

WriteFlushDisableCache::WriteFlushDisableCache() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteFlushDisableCache::~WriteFlushDisableCache() {}

// The device is not consulted, so the choices are the same for every controller; whether they
// apply is left to the filter. Flush is the default.
Common::shared_ptr<Core::Capability> WriteFlushDisableCache::getCapabilityPtr(Common::shared_ptr<Core::Device>) {
    Settings::CapabilityPtr root(new Core::Capability());
    Settings::CapabilityPtr flag = Settings::closedTextClass(CAC::ATTR_NAME_CACHE_FLAG);
    Settings::add(flag, Settings::instance(CAC::ATTR_VALUE_CACHE_FLAG_DISABLE, false, false));
    Settings::add(flag, Settings::instance(CAC::ATTR_VALUE_CACHE_FLAG_FLUSH, true, false));
    Settings::add(root, flag);
    return root;
}

Common::shared_ptr<Core::Filter> WriteFlushDisableCache::pFilterImpl() const {
    return Core::makeVerdictFilter([](DevicePtr device) {
        return Core::firstRefusal(
            [&] { return Settings::verdictOf<FilterIsVirtualStateCacheEmpty>(device); },
            [&] {
                // A missing board gets its own reason, separate from the redundancy one below, so
                // the user can tell hardware from role.
                return Settings::hasText(device, AC::ATTR_NAME_CACHE_BOARD_PRESENT,
                                         AC::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE)
                           ? Core::FilterReturn()
                           : Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_BOARD_NOT_PRESENT);
            },
            [&] {
                return activeOrPrimary(*device)
                           ? Core::FilterReturn()
                           : Core::FilterReturn(
                                 Reason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_ACTIVE_OR_PRIMARY_ARRAY_CONTROLLER);
            });
    });
}

Core::OperationReturn WriteFlushDisableCache::visit(Schema::ArrayController& controller) {
    // The controller is both the device and the command port. The second argument selects the
    // overload below, so this does not call itself.
    return visit(controller, controller);
}

Core::OperationReturn WriteFlushDisableCache::visit(Core::Device&, BMICDevice& bmic) {
    Core::OperationReturn result = Settings::success();
    // Checked before a request is built, so that a missing flag sends nothing to the controller
    // instead of being taken as a flush.
    if (!hasArgument(CAC::ATTR_NAME_CACHE_FLAG)) {
        DeviceCommandReturn::ArgumentProblem(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                             CAC::ATTR_NAME_CACHE_FLAG, result);
        return result;
    }
    Common::copy_ptr<_FLUSH_DISABLE_CACHE> request;
    // Only the disable value gives 1; flush, like any other text, gives 0.
    request->wDisableFlag = getArgValue(CAC::ATTR_NAME_CACHE_FLAG) == CAC::ATTR_VALUE_CACHE_FLAG_DISABLE ? 1 : 0;
    SetControllerCommand<FlushDisableCacheTrait> command(request, 0, 0);
    DeviceCommandReturn::executeCommand(command, bmic, result);
    return result;
}

}  // namespace Operations
