/*
 * Turns one controller-wide flag on or off by reading the controller parameters, changing a single
 * bit and writing them back. Storage systems and array controllers both end up in the two-argument
 * visit, which needs only the command interface. The capability and the filter rely on the drive
 * write cache attribute instead: the filter refuses devices that lack it, and the capability
 * derives the current choice from it.
 */
#include "operations/writesetdrivewritecache.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/settings_support.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"

namespace Operations {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;
using Settings::DevicePtr;

// The remaining bits of the same flag byte hold other drive settings, so the code sets or clears
// this one by mask.
constexpr uint8_t kDriveWriteCacheEnabled = 0x01;

}  // namespace

WriteSetDriveWriteCache::WriteSetDriveWriteCache() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteSetDriveWriteCache::~WriteSetDriveWriteCache() {}

Common::shared_ptr<Core::Capability> WriteSetDriveWriteCache::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    Settings::CapabilityPtr root(new Core::Capability());
    // Exactly one of the two instances below is marked as current: anything other than the enabled
    // text, a device without the attribute included, counts as disabled.
    const bool on =
        Settings::hasText(device, SS::ATTR_NAME_DRIVE_WRITE_CACHE, SS::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED);
    Settings::CapabilityPtr cache = Settings::closedTextClass(SS::ATTR_NAME_DRIVE_WRITE_CACHE);
    Settings::add(cache, Settings::instance(SS::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED, false, on));
    Settings::add(cache, Settings::instance(SS::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED, true, !on));
    Settings::add(root, cache);
    return root;
}

Common::shared_ptr<Core::Filter> WriteSetDriveWriteCache::pFilterImpl() const {
    return Core::makeVerdictFilter([](DevicePtr device) {
        // The order decides which reason is shown: controller status, then configuration, then
        // whether the setting exists at all.
        return Core::firstRefusal([&] { return Settings::verdictOf<FilterControllerStatus>(device); },
                                  [&] { return Settings::verdictOf<FilterConfiguredController>(device); },
                                  [&] {
                                      // Only a controller whose reader found the setting offers it.
                                      return device->hasAttribute(SS::ATTR_NAME_DRIVE_WRITE_CACHE)
                                                 ? Core::FilterReturn()
                                                 : Core::FilterReturn(Interface::KELMMod::UnavailableOperationReason::
                                                                          ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
                                  });
    });
}

Core::OperationReturn WriteSetDriveWriteCache::visit(Schema::StorageSystem& storageSystem) {
    // The object is passed once as a device and once as a command interface; the second argument
    // is what selects the overload doing the work.
    return visit(storageSystem, storageSystem);
}

Core::OperationReturn WriteSetDriveWriteCache::visit(Schema::ArrayController& controller) {
    return visit(controller, controller);
}

Core::OperationReturn WriteSetDriveWriteCache::visit(Core::Device&, BMICDevice& bmic) {
    Core::OperationReturn result = Settings::success();
    Settings::FreshSense<SenseControllerParametersTrait> sense;
    // If the parameters cannot be read, the call returns with that error and nothing is written.
    if (!DeviceCommandReturn::executeCommand(sense, bmic, result)) return result;
    // The edit starts from the parameters just read because the write command takes the entire
    // block; one filled in from scratch would overwrite unrelated settings. With flags of 0x06,
    // enabling gives 0x07, and disabling 0x07 gives 0x06 again.
    Common::copy_ptr<_CONTROLLER_PARAMETERS> parameters = sense.result();
    // Anything but "enabled", an absent argument too, switches the drives' cache off.
    if (getArgValue(SS::ATTR_NAME_DRIVE_WRITE_CACHE) == SS::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED)
        parameters->bDriveConfigurationFlags =
            static_cast<uint8_t>(parameters->bDriveConfigurationFlags | kDriveWriteCacheEnabled);
    else
        parameters->bDriveConfigurationFlags =
            static_cast<uint8_t>(parameters->bDriveConfigurationFlags & ~kDriveWriteCacheEnabled);
    SetControllerCommand<SetControllerParametersTrait> set(parameters, 0, 0);
    // The outcome of the write goes into result, so a rejected change is reported to the caller.
    DeviceCommandReturn::executeCommand(set, bmic, result);
    return result;
}

}  // namespace Operations
