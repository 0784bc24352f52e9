/*
 * Starts an erase by packing the chosen pattern, and for a delete afterwards one more bit, into a
 * 16-bit request word that EraseState sends to the drive. The filter decides whether the operation
 * is offered, moving from the unit to the device's kind, and the capability tree lists the
 * arguments that fit that kind. Only the visits to logical and physical drives send anything;
 * arrays and controllers are accepted, and they borrow their refusals from the operations that
 * delete an array or clear a configuration.
 */
#include "operations/writeerasedrive.h"

#include "core/argumentproblem.h"
#include "operations/erase_state_request.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/filterisvirtualstatecacheempty.h"
#include "operations/settings_support.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace CAC = Interface::ConfigMod::ArrayController;
namespace CLD = Interface::ConfigMod::LogicalDrive;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
namespace Unavailable = Interface::KELMMod::UnavailableOperationReason;
using Settings::CapabilityPtr;
using Settings::DevicePtr;

// The top bit of the request word, clear of the pattern's bits 5 and 6.
constexpr uint16_t kDeleteAfterErase = 0x8000;

struct Pattern {
    const char* text;
    uint16_t code;
};

// The codes must stay within 0 to 3, since the request word gives them two bits.
constexpr Pattern kPatterns[] = {{PD::ATTR_VALUE_ERASE_PATTERN_1, 0},
                                 {PD::ATTR_VALUE_ERASE_PATTERN_2, 1},
                                 {PD::ATTR_VALUE_ERASE_PATTERN_3, 2},
                                 {PD::ATTR_VALUE_ERASE_PATTERN_4, 3}};

// A pattern the controller does not know is erased with zeros.
uint16_t patternCode(const Common::string& text) {
    for (const Pattern& pattern : kPatterns)
        if (text == pattern.text) return pattern.code;
    // The same code as ERASE_PATTERN_2.
    return 1;
}

bool hasDriveOfType(const DevicePtr& device, const char* driveType) {
    Core::DeviceList drives;
    Settings::devicesOfType(device, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, drives);
    for (auto it = drives.begin(); it != drives.end(); ++it)
        if (Settings::hasText(*it, PD::ATTR_NAME_DRIVE_TYPE, driveType)) return true;
    return false;
}

// Gives the reason already recorded on the device for refusing another operation, or null when
// none is recorded. The text lives in a thread-local string so that the pointer outlasts this
// call; the next call on the same thread overwrites it, so the reason must be used before then.
const char* recordedReason(const Core::Device& device, const char* operation) {
    if (!device.hasUnavailableOperationReason(operation)) return nullptr;
    static thread_local Common::string reason;
    reason = device.getUnavailableOperationReason(operation)->getValueFor(Unavailable::ATTR_NAME_UNAVAILABLE_REASON);
    return reason.c_str();
}

// Null means nothing about this kind of device stands in the way. Drives are judged by their own
// state, while controllers and arrays repeat the recorded refusal of the operation that would
// remove their logical drives.
const char* kindReason(const Core::Device& device) {
    const Common::string type = device.getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE);
    if (type == LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE) {
        if (const char* reason = EraseState::erasableStatusReason(device)) return reason;
        // Without the attribute the host may be using it.
        if (!Settings::hasText(device, LD::ATTR_NAME_DRIVE_IN_USE_BY_OS, LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE))
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS;
        // The controller flags a drive with any erase state, stopped or failed ones too, and the
        // status reads that flag as an erase in progress: such a drive may be erased again.
        const bool restart = EraseState::endedUnfinished(device) &&
                             Settings::hasText(device, LD::ATTR_NAME_STATUS, LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS);
        // A drive whose status reads erase in progress passes if that erase ended unfinished, and
        // is refused here if it did not.
        if (!restart && !Settings::hasText(device, LD::ATTR_NAME_STATUS, LD::ATTR_VALUE_STATUS_OK))
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK;
        return EraseState::noWordReason(device);
    }
    if (type == PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE) {
        if (const char* reason = EraseState::erasableStatusReason(device)) return reason;
        // A drive that holds an array's data is erased only with its logical drives.
        if (Settings::hasText(device, PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_DATA) ||
            Settings::hasText(device, PD::ATTR_NAME_IS_ACTIVE_SPARE, PD::ATTR_VALUE_IS_ACTIVE_SPARE_TRUE))
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS;
        const Common::string status = device.getValueFor(PD::ATTR_NAME_STATUS);
        // A stopped or failed erase shows as the drive's status; a drive that has failed since
        // shows as failed instead.
        const bool restart = EraseState::endedUnfinished(device) && (status == PD::ATTR_VALUE_STATUS_ERASE_ABORTED ||
                                                                     status == PD::ATTR_VALUE_STATUS_ERASE_FAILED);
        // Predictive failure and rebuilding are accepted beside OK, and an aborted or failed erase
        // only when the erase state agrees that it ended unfinished. A drive without a status is
        // refused.
        if (!device.hasAttribute(PD::ATTR_NAME_STATUS) ||
            (!restart && status != PD::ATTR_VALUE_STATUS_OK && status != PD::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE &&
             status != PD::ATTR_VALUE_STATUS_REBUILDING))
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_NOT_ERASEABLE_FROM_STATUS;
        return EraseState::noWordReason(device);
    }
    if (type == AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
        return recordedReason(device, CAC::OPERATION_WRITE_CLEAR_CONFIGURATION);
    if (type == A::ATTR_VALUE_TYPE_ARRAY)
        return recordedReason(device, Interface::ConfigMod::Array::OPERATION_WRITE_DELETE_ARRAY);
    return nullptr;
}

// Exactly one of the two values is marked as the default: the first if firstIsDefault is set,
// otherwise the second.
CapabilityPtr twoValues(const char* name, const char* first, bool firstIsDefault, const char* second) {
    CapabilityPtr node = Settings::closedTextClass(name);
    Settings::add(node, Settings::instance(first, firstIsDefault, false));
    Settings::add(node, Settings::instance(second, !firstIsDefault, false));
    return node;
}

}  // namespace

WriteEraseDrive::WriteEraseDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteEraseDrive::~WriteEraseDrive() {}

// The order decides which reason is reported when several apply: tests of the unit come first, and
// the device's own state is looked at last.
Common::shared_ptr<Core::Filter> WriteEraseDrive::pFilterImpl() const {
    return Core::makeVerdictFilter([](DevicePtr device) {
        return Core::firstRefusal(
            [&] { return Settings::notRemote(device); },
            [&] { return Settings::verdictOf<FilterControllerStatus>(device); },
            [&] { return Settings::verdictOf<FilterIsVirtualStateCacheEmpty>(device); },
            [&] {
                const DevicePtr controller = Settings::unitController(device);
                // A device with no controller to ask is refused as not supporting the erase.
                const bool supported = controller.get() != nullptr &&
                                       controller->getPrivateValueFor(AC::ATTR_NAME_DRIVE_ERASE_SUPPORTED).toString() ==
                                           AC::ATTR_VALUE_DRIVE_ERASE_SUPPORTED_TRUE;
                return supported ? Core::FilterReturn()
                                 : Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_SUPPORTED);
            },
            [&] {
                const char* reason = kindReason(*device);
                return reason != nullptr ? Core::FilterReturn(reason) : Core::FilterReturn();
            });
    });
}

// A missing device or one of another type gets an empty tree. The rest always get the patterns,
// and the further choices only where they could have an effect.
Common::shared_ptr<Core::Capability> WriteEraseDrive::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    CapabilityPtr root(new Core::Capability());
    if (device.get() == nullptr) return root;
    const Common::string type = device->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE);
    const bool controller = type == AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
    const bool array = type == A::ATTR_VALUE_TYPE_ARRAY;
    const bool logical = type == LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
    if (!controller && !array && !logical && type != PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE) return root;
    CapabilityPtr patterns = Settings::closedTextClass(PD::ATTR_NAME_ERASE_PATTERN);
    // Three of the four known patterns are offered, with ERASE_PATTERN_4 as the default;
    // patternCode still maps the first one to 0.
    Settings::add(patterns, Settings::instance(PD::ATTR_VALUE_ERASE_PATTERN_2, false, false));
    Settings::add(patterns, Settings::instance(PD::ATTR_VALUE_ERASE_PATTERN_3, false, false));
    Settings::add(patterns, Settings::instance(PD::ATTR_VALUE_ERASE_PATTERN_4, true, false));
    Settings::add(root, patterns);
    // Deleting afterwards is a choice only while the drive offers its delete operation, and it
    // must be asked for.
    if (logical && device->hasOperation(CLD::OPERATION_WRITE_DELETE_LOGICAL_DRIVE))
        Settings::add(root, twoValues(CLD::ATTR_NAME_ERASE_WITH_DELETE, CLD::ATTR_VALUE_ERASE_WITH_DELETE_FALSE, true,
                                      CLD::ATTR_VALUE_ERASE_WITH_DELETE_TRUE));
    // Here the second value is the default, so spares are included unless the caller declines. The
    // unassigned drives below work the other way round and are left out unless asked for.
    if ((array && device->hasAssociation(A::ASSOCIATION_SPARE_DRIVE)) ||
        (controller && hasDriveOfType(device, PD::ATTR_VALUE_DRIVE_TYPE_SPARE)))
        Settings::add(root, twoValues(CAC::ATTR_NAME_ERASE_SPARE_DRIVES, CAC::ATTR_VALUE_ERASE_SPARE_DRIVES_FALSE,
                                      false, CAC::ATTR_VALUE_ERASE_SPARE_DRIVES_TRUE));
    if (controller && hasDriveOfType(device, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED))
        Settings::add(
            root, twoValues(CAC::ATTR_NAME_ERASE_UNASSIGNED_DRIVES, CAC::ATTR_VALUE_ERASE_UNASSIGNED_DRIVES_FALSE, true,
                            CAC::ATTR_VALUE_ERASE_UNASSIGNED_DRIVES_TRUE));
    return root;
}

// Reports success without sending a request; the same holds for an array.
Core::OperationReturn WriteEraseDrive::visit(Schema::ArrayController&) { return Settings::success(); }

Core::OperationReturn WriteEraseDrive::visit(Schema::Array&) { return Settings::success(); }

Core::OperationReturn WriteEraseDrive::visit(Schema::LogicalDrive& logicalDrive) {
    return visit(logicalDrive, logicalDrive);
}

Core::OperationReturn WriteEraseDrive::visit(Schema::PhysicalDrive& physicalDrive) {
    return visit(physicalDrive, physicalDrive);
}

Core::OperationReturn WriteEraseDrive::visit(Core::Device& drive, BMICDevice& bmic) {
    // The pattern has to be named: without it the result says which argument is missing and no
    // request is sent.
    if (!hasArgument(PD::ATTR_NAME_ERASE_PATTERN)) {
        Core::OperationReturn result = Settings::success();
        DeviceCommandReturn::ArgumentProblem(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                             PD::ATTR_NAME_ERASE_PATTERN, result);
        return result;
    }
    // The pattern code goes to bits 5 and 6 beside the start bits: ERASE_PATTERN_4 has code 3, and
    // 3 << 5 is 0x60. With the delete bit added below, these two parts make 0x8060. The shift is
    // done in int, hence the cast back to 16 bits.
    uint16_t word =
        static_cast<uint16_t>(EraseState::kStartErase | (patternCode(getArgValue(PD::ATTR_NAME_ERASE_PATTERN)) << 5));
    if (getArgValue(CLD::ATTR_NAME_ERASE_WITH_DELETE) == CLD::ATTR_VALUE_ERASE_WITH_DELETE_TRUE)
        word |= kDeleteAfterErase;
    return EraseState::sendRequest(drive, bmic, word);
}

}  // namespace Operations
