/*
 * Makes the set of bootable logical drives equal to the set named in the arguments, sending
 * commands only for drives whose state has to change. The visit overloads for controllers and
 * storage systems pass the same object on twice, as device and as command interface, to the shared
 * two-argument visit. That one sorts the drives into bootable and not bootable, switches on the
 * named ones, then switches off the bootable ones nobody named. Each change is a separate read,
 * edit and write in setBootable, and the first failure stops the rest, leaving earlier changes in
 * place.
 */
#include "operations/writesetdevicebootable.h"

#include <algorithm>
#include <vector>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/settings_support.h"
#include "operations/writemanagearrayaccelerator.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"

namespace Operations {

namespace {

namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace SS = Interface::StorageMod::StorageSystem;
namespace CAP = Interface::KELMMod::Capability;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
using Settings::DevicePtr;
using Numbers = std::vector<Common::string>;

// The bit has inverse meaning: set keeps the drive from being bootable, clear allows it.
constexpr unsigned char kBiosDisabled = 0x01;

bool isUnit(const Core::Device& device) {
    const Common::string type = device.getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE);
    return type == AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER || type == SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
}

bool bootable(const DevicePtr& drive) {
    return Settings::hasText(drive, LD::ATTR_NAME_BOOT_SUPPORT, LD::ATTR_VALUE_BOOT_SUPPORT_ENABLED);
}

// Removes one entry and tells whether it was there, so the caller tests membership and consumes
// the entry in one step. A number that is not found leaves the list unchanged.
bool take(Numbers& numbers, const Common::string& number) {
    Numbers::iterator found = std::find(numbers.begin(), numbers.end(), number);
    if (found == numbers.end()) return false;
    numbers.erase(found);
    return true;
}

// Returns the first reason that rules the device out, or null when none applies. The bus type is
// checked before the arrays, so a Fibre controller without arrays is reported as not applicable
// and not as unconfigured.
const char* unitReason(const DevicePtr& device) {
    if (Settings::hasText(Settings::firstControllerBelow(device), AC::ATTR_NAME_BUS_TYPE,
                          AC::ATTR_VALUE_BUS_TYPE_FIBRE))
        return Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
    Core::DeviceList arrays;
    Settings::devicesOfType(device, A::ATTR_VALUE_TYPE_ARRAY, arrays);
    if (arrays.begin() == arrays.end())
        return Interface::StorageMod::UnavailableOperationReason::
            ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED;
    // One unfit array refuses the whole unit. For each array the status is looked at before the
    // transformation, so an array failing both tests is reported by its status.
    for (auto it = arrays.begin(); it != arrays.end(); ++it) {
        if (!Settings::hasText(*it, A::ATTR_NAME_STATUS, A::ATTR_VALUE_STATUS_OK))
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK;
        if (Settings::hasText(*it, A::ATTR_NAME_IS_ARRAY_TRANSFORMING, A::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE))
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING;
    }
    return nullptr;
}

// Reads the drive's configuration, sets or clears its BIOS-disable bit and writes it back stamped.
void setBootable(BMICDevice& bmic, const Common::string& number, bool on, Core::OperationReturn& result) {
    const unsigned short drive = Conversion::toNumber<unsigned short>(number);
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(drive, 0, 0);
    // The write sends back a complete configuration, so it may only follow a successful read.
    if (!DeviceCommandReturn::executeCommand(sense, bmic, result)) return;
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> config = sense.result();
    // Only the lowest bit changes: 0x05 becomes 0x04 when the drive is switched on, and 0x04
    // becomes 0x05 when it is switched off. The operators work on int, hence the cast back to a
    // byte.
    config->bBIOSDisableFlag = static_cast<unsigned char>(on ? (config->bBIOSDisableFlag & ~kBiosDisabled)
                                                             : (config->bBIOSDisableFlag | kBiosDisabled));
    // The stamp follows the flag change and precedes the building of the write command, so it is
    // applied to the configuration in its final form.
    Schema::LogicalDrive::Stamp(bmic, config);
    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(drive, config, 0, 0);
    DeviceCommandReturn::executeCommand(set, bmic, result);
}

}  // namespace

WriteSetDeviceBootable::WriteSetDeviceBootable() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteSetDeviceBootable::~WriteSetDeviceBootable() {}

Common::shared_ptr<Core::Capability> WriteSetDeviceBootable::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    Settings::CapabilityPtr root(new Core::Capability());
    // The null test has to come first because isUnit dereferences the device. Devices of other
    // types get an empty root.
    if (device.get() == nullptr || !isUnit(*device)) return root;
    Settings::CapabilityPtr drives(new Core::CapabilityClass(
        Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID, CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE,
        CAP::ATTR_VALUE_CARDINALITY_MULTIPLE, CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
    Settings::add(root, drives);
    Core::DeviceList found;
    Settings::devicesOfType(device, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE, found);
    // Every logical drive below the device is listed, and the ones bootable now are marked as
    // current, so the list also shows the present selection.
    for (auto it = found.begin(); it != found.end(); ++it)
        Settings::add(drives, Settings::instance((*it)->getValueFor(Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID),
                                                 true, bootable(*it)));
    return root;
}

Common::shared_ptr<Core::Filter> WriteSetDeviceBootable::pFilterImpl() const {
    return Core::makeVerdictFilter([](DevicePtr device) {
        // Other device types get no refusal here; the checks below are meant for controllers and
        // storage systems.
        if (!isUnit(*device)) return Core::FilterReturn();
        return Core::firstRefusal([&] { return Settings::verdictOf<FilterControllerStatus>(device); },
                                  [&] { return Settings::notRemote(device); },
                                  [&] {
                                      // The reason is tested for null so that a unit without one
                                      // yields a FilterReturn that carries no refusal.
                                      const char* reason = unitReason(device);
                                      return reason != nullptr ? Core::FilterReturn(reason) : Core::FilterReturn();
                                  });
    });
}

Core::OperationReturn WriteSetDeviceBootable::visit(Schema::ArrayController& controller) {
    return visit(controller, controller);
}

// The root has no command interface to work on, so visiting it always fails.
Core::OperationReturn WriteSetDeviceBootable::visit(Schema::ModRoot&) { return Settings::failure(); }

Core::OperationReturn WriteSetDeviceBootable::visit(Schema::StorageSystem& storageSystem) {
    return visit(storageSystem, storageSystem);
}

Core::OperationReturn WriteSetDeviceBootable::visit(Core::Device& device, BMICDevice& bmic) {
    Core::OperationReturn result = Settings::success();
    const DevicePtr self = device.getDevicePtr();
    Numbers on, off;
    Core::DeviceList drives;
    Settings::devicesOfType(self, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE, drives);
    // The state is recorded once, before any command is sent; the loops below work from these two
    // lists and do not read the attributes again.
    for (auto it = drives.begin(); it != drives.end(); ++it)
        (bootable(*it) ? on : off).push_back((*it)->getValueFor(LD::ATTR_NAME_DRIVE_NUMBER));

    // Suppose drives 0 and 1 are bootable, 2 is not, and the arguments name 1 and 2. Naming 1
    // removes it from on, naming 2 removes it from off and switches it on, and the loop after this
    // one switches off 0, the only entry left in on. Naming 2 twice sends nothing the second time,
    // as it is in neither list by then.
    for (const_iterator it = beginArgument(); it != endArgument() && result; ++it) {
        if (it->first != ACTION_SET || it->second.first != Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID) continue;
        unsigned short number = 0;
        // An argument that gives no logical drive number is passed over and does not fail the
        // operation.
        if (!logicalDriveNumberFrom(
                self, Common::pair<Common::string, Core::AttributeValue>(it->second.first, it->second.second), number))
            continue;
        // The lists hold drive numbers as text, so the number is turned back into text to be found
        // in them.
        const Common::string text = Conversion::toString(number);
        // Named and bootable already: it stays so and is left out of those switched off.
        if (take(off, text))
            setBootable(bmic, text, true, result);
        else
            take(on, text);
    }
    // With no drive named, on still holds every bootable drive and all of them are switched off.
    // An error in the loop above prevents this one from starting.
    for (Numbers::const_iterator it = on.begin(); it != on.end() && result; ++it) setBootable(bmic, *it, false, result);
    return result;
}

}  // namespace Operations
