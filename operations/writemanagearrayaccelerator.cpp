/*
 * Chooses which logical drives use the controller's cache. The work visit senses the cache record,
 * gathers the wanted drives from the unique-ID arguments in a map, and sends the record back in a
 * single set command at the end, so an argument refused midway changes nothing on the controller.
 * The map starts empty for set and replace, but add and remove first fill it with the drives that
 * use the cache now. getCapabilityPtr publishes the drives that can be named.
 */
#include "operations/writemanagearrayaccelerator.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/drive_map_bindings.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "common/conversion.h"
#include "core/argumentproblem.h"
#include "core/devicefinder.h"
#include "operations/settings_support.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace CAP = Interface::KELMMod::Capability;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
using Settings::DevicePtr;
using CacheBuffer = Common::copy_ptr<_CACHE_CONFIG_STATUS>;

// Returns the first obstacle to cache changes, or null if there is none. The controller must be
// tested first, since the later checks read its attributes.
const char* cacheReason(const DevicePtr& device) {
    const DevicePtr controller = Settings::unitController(device);
    if (controller.get() == nullptr)
        return Interface::StorageMod::UnavailableOperationReason::
            ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_YET_DISCOVERED;
    if (!Settings::hasText(controller, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE))
        return Reason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_BOARD_NOT_PRESENT;
    if (Settings::hasText(controller, AC::ATTR_NAME_CACHE_STATE,
                          AC::ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED))
        return Reason::ATTR_VALUE_UNAVAILABLE_REASON_BATTERY_WAS_HOT_REMOVED;
    return nullptr;
}

// The logical drives below the device that use the cache now, as the controller just reported.
void seedEnabled(const DevicePtr& device, const _CACHE_CONFIG_STATUS& sensed, const CacheDisabledMap& disabled,
                 CacheDisabledMap& enabled) {
    // A nonzero flag means the cache is off as a whole, so no drive uses it now, whatever the
    // single bits say.
    if (sensed.bDisableFlag != 0) return;
    Core::DeviceList drives;
    Settings::devicesOfType(device, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE, drives);
    for (auto it = drives.begin(); it != drives.end(); ++it) {
        if (!(*it)->hasAttribute(LD::ATTR_NAME_DRIVE_NUMBER)) continue;
        const uint16_t number = Conversion::toNumber<uint16_t>((*it)->getValueFor(LD::ATTR_NAME_DRIVE_NUMBER));
        // The sensed map holds disabled drives and the result holds enabled ones, hence the
        // negation. With drives 0, 1 and 2 present and 1 disabled, the result is 0 and 2.
        if (!disabled.test(number)) enabled.set(number, true);
    }
}

}  // namespace

bool logicalDriveNumberFrom(Common::shared_ptr<Core::Device> start,
                            Common::pair<Common::string, Core::AttributeValue> const& criterion,
                            unsigned short& number) {
    if (start.get() == nullptr) return false;
    Core::DeviceFinder finder(start);
    finder.AddAttribute(Core::Attribute(criterion.first, criterion.second));
    const DevicePtr found = finder.find(Core::DeviceFinder::DOWN);
    // The first match decides: if it has no drive number, the search does not go on to another
    // device.
    if (found.get() == nullptr || !found->hasAttribute(LD::ATTR_NAME_DRIVE_NUMBER)) return false;
    number = Conversion::toNumber<uint16_t>(found->getValueFor(LD::ATTR_NAME_DRIVE_NUMBER));
    return true;
}

WriteManageArrayAccelerator::WriteManageArrayAccelerator() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteManageArrayAccelerator::~WriteManageArrayAccelerator() {}

Common::shared_ptr<Core::Capability> WriteManageArrayAccelerator::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    Settings::CapabilityPtr drives(new Core::CapabilityClass(
        Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
        CAP::ATTR_VALUE_CARDINALITY_MULTIPLE, CAP::ATTR_VALUE_ACTION_BOTH, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
    Core::DeviceList found;
    Settings::devicesOfType(device, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE, found);
    // Drives without the accelerator attribute are not offered. Each offered drive is a default,
    // and those whose attribute reads enabled are also marked as current.
    for (auto it = found.begin(); it != found.end(); ++it)
        if ((*it)->hasAttribute(LD::ATTR_NAME_ARRAY_ACCELERATOR))
            Settings::add(drives,
                          Settings::instance((*it)->getValueFor(Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID), true,
                                             Settings::hasText(*it, LD::ATTR_NAME_ARRAY_ACCELERATOR,
                                                               LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED)));
    Settings::CapabilityPtr root(new Core::Capability());
    // The class is added even when it holds no drives, so a root with a child does not prove that
    // there is a drive to choose.
    Settings::add(root, drives);
    return root;
}

Common::shared_ptr<Core::Filter> WriteManageArrayAccelerator::pFilterImpl() const {
    return Core::makeVerdictFilter([](DevicePtr device) {
        // The cache reasons take precedence: the general controller check runs just when
        // cacheReason finds no obstacle.
        const char* reason = cacheReason(device);
        return reason != nullptr ? Core::FilterReturn(reason) : Settings::localConfiguredController(device);
    });
}

Core::OperationReturn WriteManageArrayAccelerator::visit(Schema::StorageSystem& storageSystem) {
    // The same object is passed twice, once as the device tree's node for finding drives and once
    // as the interface that takes commands.
    return visit(storageSystem, storageSystem);
}

Core::OperationReturn WriteManageArrayAccelerator::visit(Schema::ArrayController& controller) {
    return visit(controller, controller);
}

Core::OperationReturn WriteManageArrayAccelerator::visit(Core::Device& device, BMICDevice& bmic) {
    Core::OperationReturn result = Settings::success();
    const DevicePtr self = device.getDevicePtr();
    Settings::FreshSense<SenseControllerCacheConfigStatusTrait> sense;
    if (!DeviceCommandReturn::executeCommand(sense, bmic, result)) return result;
    CacheBuffer record = sense.result();
    // Taken from the record as sensed, before the fields below are changed, because seedEnabled
    // needs the state from before this operation.
    const CacheDisabledMap disabledNow(bmic, record);
    CacheDisabledMap enabled(bmic);
    bool seeded = false;
    for (const_iterator it = beginArgument(); it != endArgument(); ++it) {
        const Argument& argument = *it;
        if (argument.second.first != Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID) continue;
        const EnAction action = argument.first;
        // Arguments with another action are passed over before their ID is looked up, so an
        // unknown ID among them is not an error.
        if (action != ACTION_SET && action != ACTION_REPLACE && action != ACTION_ADD && action != ACTION_REMOVE)
            continue;
        unsigned short number = 0;
        // A drive that is not there must not turn the cache off for every other one.
        if (!logicalDriveNumberFrom(
                self, Common::pair<Common::string, Core::AttributeValue>(argument.second.first, argument.second.second),
                number)) {
            DeviceCommandReturn::ArgumentProblem(
                Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID, result);
            return result;
        }
        // Seeds once, at the first add or remove. With 0 and 1 enabled, removing 1 and then adding
        // 2 gives 0 and 2; seeding again at the second step would bring 1 back.
        if ((action == ACTION_ADD || action == ACTION_REMOVE) && !seeded) {
            seeded = true;
            seedEnabled(self, *record.get(), disabledNow, enabled);
        }
        enabled.set(number, action != ACTION_REMOVE);
    }
    // Cleared here and not earlier, because seedEnabled reads the sensed flag during the loop. It
    // is set again if no drive is left in the map, as after removing the last one or when no
    // argument named a drive.
    record->bDisableFlag = 0;
    if (enabled.count() == 0) {
        record->bDisableFlag = 1;
        enabled.reset();
    }
    ~enabled;
    // If the map cannot be written into the record, the operation fails before the set command is
    // built.
    if (!enabled.WriteTo(record)) return Settings::failure();
    SetControllerCommand<SetControllerCacheConfigStatusTrait> set(record, 0, 0);
    DeviceCommandReturn::executeCommand(set, bmic, result);
    return result;
}

}  // namespace Operations
