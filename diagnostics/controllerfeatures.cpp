/*
 * Answers questions about the controller behind a device by walking the device tree. Most
 * questions climb to the storage scope first and then search down from it for the first array
 * controller; the plain feature checks only search down, so their callers pass the scope when they
 * hold a drive. An empty pointer passes through both steps unchanged, which lets a missing device
 * or controller end as false or an empty set instead of an error.
 */
#include "diagnostics/controllerfeatures.h"

#include <cstdlib>

#include "commands/structures/layout_limits.h"
#include "common/conversion.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "io/concretebmicdevice.h"
#include "io/transaction_entries.h"
#include "schema/arraycontroller.h"
#include "schema/kindframe.h"
#include "schema/storagemodnames.h"

namespace ControllerFeatures {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;

// The first firmware of the one controller model that offers host modes only from then on.
const float kHostModeFirmware = 2.15f;

const char* const kSecondGenerationSspControllers[] = {
    AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL, AC::ATTR_VALUE_CONTROLLER_NAME_HALVERN,
    AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS,
    AC::ATTR_VALUE_CONTROLLER_NAME_FARLEN,     AC::ATTR_VALUE_CONTROLLER_NAME_VOSKAR,
};

const char* const kHostModeStorageSystems[] = {
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR,
};

// The array length is deduced, so a name can be added to a list without changing a count. The
// whole name has to be equal; a name that only begins alike does not count.
template <std::size_t N>
bool listed(const Common::string& text, const char* const (&names)[N]) {
    for (const char* name : names)
        if (text == name) return true;
    return false;
}

}  // namespace

DevicePtr storageScopeOf(DevicePtr device) {
    if (device.get() == nullptr) return DevicePtr();
    return Schema::anchorAtOrAbove(device);
}

DevicePtr firstControllerAtOrBelow(DevicePtr device) {
    if (device.get() == nullptr) return DevicePtr();
    Core::DeviceFinder finder(device);
    // Only the type narrows the search, so the first controller met on the way down is the answer,
    // whatever its model.
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    return finder.find(Core::DeviceFinder::DOWN);
}

bool hasSasFeatures(DevicePtr device) {
    const Schema::ArrayController* controller =
        dynamic_cast<const Schema::ArrayController*>(firstControllerAtOrBelow(device).get());
    // The cast gives null both for an empty result and for a device of another class, so either
    // case answers false.
    return controller != nullptr && controller->sasFeatureSupport();
}

bool hasSmallDriveMap(DevicePtr device) {
    const Schema::ArrayController* controller =
        dynamic_cast<const Schema::ArrayController*>(firstControllerAtOrBelow(device).get());
    return controller != nullptr && controller->smallDrivemapSupport();
}

unsigned short driveArrayOffset(DevicePtr device) {
    const DevicePtr scope = storageScopeOf(device);
    // Both features are asked of the scope, since a search downward from a drive would not meet
    // its controller. With either feature drive 5 is at element 5, with neither at element 133.
    return LayoutLimits::driveNumberOffset(hasSasFeatures(scope) || hasSmallDriveMap(scope));
}

namespace {

// The numbers that the devices of one kind of the scope carry under `attribute`. A position
// counts only when a device's number reads back as exactly its decimal text.
std::set<unsigned short> numbersOfKind(DevicePtr device, const char* type, const char* attribute) {
    std::set<unsigned short> numbers;
    const DevicePtr scope = storageScopeOf(device);
    if (scope.get() == nullptr) return numbers;
    Core::DeviceFinder finder(scope);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, type));
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    for (Core::DeviceList::iterator each = found.begin(); each != found.end(); ++each) {
        // A device without the attribute is passed over; it does not end the search.
        if (!(*each)->hasAttribute(attribute)) continue;
        const Common::string text = (*each)->getValueFor(attribute);
        const unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
        // Text that is no number parses as 0 and is dropped because "0" differs from it. "07"
        // parses as 7 but reads back as "7", so it is dropped too, and "65536" fails the range
        // test before the cast. Equal numbers merge in the set.
        if (number <= 0xFFFF && Conversion::toString(static_cast<unsigned short>(number)) == text)
            numbers.insert(static_cast<unsigned short>(number));
    }
    return numbers;
}

}  // namespace

std::set<unsigned short> logicalDriveNumbers(DevicePtr device) {
    return numbersOfKind(device, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE,
                         Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER);
}

std::set<unsigned short> physicalDriveNumbers(DevicePtr device) {
    return numbersOfKind(device, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE,
                         Interface::StorageMod::PhysicalDrive::ATTR_NAME_DEVICE_NUMBER);
}

bool hasExtendedDriveMaps(DevicePtr device) {
    const Schema::ArrayController* controller =
        dynamic_cast<const Schema::ArrayController*>(firstControllerAtOrBelow(device).get());
    return controller != nullptr && controller->extendedDrivemapSupport();
}

bool offersHostModes(DevicePtr device) {
    const DevicePtr scope = storageScopeOf(device);
    const DevicePtr controller = firstControllerAtOrBelow(scope);
    // The controller is tested first: it can be found only from a scope that exists, so the scope
    // may be used after that test. All three attributes are required before any model is looked
    // at, even by the cases below that do not use the firmware.
    if (controller.get() == nullptr || !scope->hasAttribute(SS::ATTR_NAME_STORAGE_SYSTEM_NAME) ||
        !controller->hasAttribute(AC::ATTR_NAME_FIRMWARE_VERSION) ||
        !controller->hasAttribute(AC::ATTR_NAME_CONTROLLER_NAME))
        return false;
    // The cast to float matters for the boundary: 2.15 as a double is slightly below 2.15f, so
    // without it firmware 2.15 would fail the >= test. Text that does not start with a number
    // gives 0.
    const float firmware =
        static_cast<float>(std::atof(controller->getValueFor(AC::ATTR_NAME_FIRMWARE_VERSION).c_str()));
    const Common::string model = controller->getValueFor(AC::ATTR_NAME_CONTROLLER_NAME);
    // This model qualifies by name alone, and the listed storage systems qualify whatever their
    // controller. Only the last model depends on the firmware.
    if (model == AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS) return true;
    if (listed(scope->getValueFor(SS::ATTR_NAME_STORAGE_SYSTEM_NAME), kHostModeStorageSystems)) return true;
    return model == AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL && firmware >= kHostModeFirmware;
}

bool offersSecondGenerationSsp(DevicePtr device) {
    const DevicePtr controller = firstControllerAtOrBelow(storageScopeOf(device));
    // The two gaps are answered in opposite ways: no controller means no, but a controller without
    // a model name means yes.
    if (controller.get() == nullptr) return false;
    if (!controller->hasAttribute(AC::ATTR_NAME_CONTROLLER_NAME)) return true;
    return listed(controller->getValueFor(AC::ATTR_NAME_CONTROLLER_NAME), kSecondGenerationSspControllers);
}

bool holdsUncommittedWrites(DevicePtr device) {
    const ConcreteBMICDevice* controller = dynamic_cast<const ConcreteBMICDevice*>(storageScopeOf(device).get());
    if (controller == nullptr) return false;
    uint16_t uncommitted = 0;
    // The call has to return 0 and the value it fills in must be non-zero, so a query that fails
    // counts as no staged writes.
    return InfoMgrHasUncommittedChanges(controller->handle(), &uncommitted) == 0 && uncommitted != 0;
}

unsigned short controllerDriveNumber(const Core::Device& drive, unsigned short number) {
    // A drive without a parent gets an empty scope and so counts as having no SAS features: number
    // 3 becomes 131. A small drive map plays no part here, unlike in driveArrayOffset.
    const DevicePtr scope = drive.hasParent() ? storageScopeOf(drive.pParent()) : DevicePtr();
    return LayoutLimits::commandDriveNumber(number, hasSasFeatures(scope));
}

}  // namespace ControllerFeatures
