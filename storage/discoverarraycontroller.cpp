/*
 * Finds array controllers, gives each a unique id and its descriptive attributes, and publishes it
 * under the mod root or under a storage system. For the root it walks the local host controllers,
 * probing each one for its id and limits before building the device. For a storage system it
 * builds one controller for each path, taking limits, bus type and model name from the storage
 * system. In both cases a controller whose model is unknown or not enabled is dropped, while a
 * failed firmware read only marks the result and the controller is still published.
 */
#include "storage/discoverarraycontroller.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "common/conversion.h"
#include "core/kelmmod.h"
#include "io/localarraycontrolleriterator.h"
#include "schema/arraycontroller.h"
#include "schema/modroot.h"
#include "schema/storagesystem.h"
#include "storage/discovery_models.h"
#include "storage/discovery_support.h"
#include "storage/wire_text.h"
#include "storage/writeallowedcontrollerdiscovery.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
typedef Common::shared_ptr<Core::Device> DevicePtr;
typedef SenseControllerCommand<IdentifyControllerTrait> IdentifyController;

constexpr uint32_t kBusEisa = 1;
constexpr uint32_t kBusPci = 2;
constexpr uint32_t kFullLocation = 0;
constexpr uint32_t kSlotOnly = 1;
// These three values mark a part as unknown. They are compared before a number is used, so that a
// marker does not end up in an address.
constexpr uint16_t kSlotNotKnown = 255;
constexpr uint16_t kPciDomainNotKnown = 0xFFFF;
constexpr uint8_t kPciPartNotKnown = 0xFF;

void publishText(Core::Device& device, const char* name, const Common::string& value) {
    Core::AttributePublisher::Publish(device, Core::Attribute(name, Core::AttributeValue(value)), false);
}

template <class Number>
Common::string decimal(Number number) {
    return Conversion::toString(number);
}

// Which field holds the id depends on the bus; a device on any other bus gets 0.
uint32_t subsystemIdOf(const _INFOMGR_HOST_DEVICE_INFO& info) {
    if (info.dwDeviceKind == kBusPci) return info.dwBoardId;
    if (info.dwDeviceKind == kBusEisa) return info.dwEisaSubsystemId;
    return 0;
}

bool slotSuffixModel(const _INFOMGR_HOST_DEVICE_INFO& info) {
    return subsystemIdOf(info) == DiscoveryModels::kSlotSuffixSubsystemId;
}

// The six numbers of a full location, joined by "_".
Common::string fullLocation(const _INFOMGR_HOST_DEVICE_INFO& info) {
    const uint16_t parts[] = {info.wSlot, info.wCabinet, info.wCell, info.wIOCabinet, info.wIOBay, info.wIOChassis};
    Common::string text;
    for (uint16_t part : parts) text += (text.empty() ? "" : "_") + decimal(part);
    return text;
}

// Slot 3 in the slot-only form gives "slot_3", or "slot_3b" for the suffix model. An unknown slot
// or another location form gives an empty text, which takes no suffix, so that the caller can tell
// there is nothing to use and move on.
Common::string slotForm(const _INFOMGR_HOST_DEVICE_INFO& info) {
    Common::string id;
    const uint16_t slot = info.wSlot;
    if (info.dwLocationForm == kSlotOnly && slot != kSlotNotKnown)
        id = "slot_" + decimal(slot);
    else if (info.dwLocationForm == kFullLocation)
        id = "slot_" + fullLocation(info);
    if (!id.empty() && slotSuffixModel(info)) id += "b";
    return id;
}

// Domain, bus, device and function joined by "_", the unknown parts left out.
Common::string pciAddress(const _INFOMGR_HOST_DEVICE_INFO& info) {
    // Empty for anything but a PCI device. With the domain unknown, bus 5, device 0 and function 1
    // give "5_0_1".
    Common::string id;
    if (info.dwDeviceKind != kBusPci) return id;
    const uint16_t domain = info.wPciDomain;
    const uint8_t bus = info.bPciBus, device = info.bPciDevice, function = info.bPciFunction;
    if (domain != kPciDomainNotKnown) id += decimal(domain) + "_";
    if (bus != kPciPartNotKnown) id += decimal(bus) + "_";
    if (device != kPciPartNotKnown) id += decimal(device) + "_";
    if (function != kPciPartNotKnown) id += decimal(function);
    return id;
}

// A host controller's unique id: its serial number, else its cache's, else where it sits,
// else the library's handle.
Common::string localUniqueId(ConcreteBMICDevice& probe, const _INFOMGR_HOST_DEVICE_INFO& info, IMHANDLE handle) {
    Common::string id;
    SenseControllerCommand<SenseSubsystemInformationTrait> subsystem(0, 0);
    // The reply is read only if the command succeeded; otherwise the id comes from the location
    // forms below.
    if (subsystem(probe)) {
        id = wireText(subsystem.result()->sControllerSerialNumber);
        if (id.empty()) id = wireText(subsystem.result()->sCacheSerialNumber);
    }
    if (id.empty()) id = slotForm(info);
    if (id.empty()) id = pciAddress(info);
    // The handle always yields some digits, so the id returned is not empty.
    if (id.empty()) id = decimal(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    return id;
}

// Zero counts as not reported. A reported 64 is kept, while 0 gives the fallback.
unsigned short limitOr(uint16_t reported, unsigned short fallback) { return reported != 0 ? reported : fallback; }

void publishLocalPlace(Core::Device& controller, const _INFOMGR_HOST_DEVICE_INFO& info) {
    publishText(controller, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL);
    publishText(controller, AC::ATTR_NAME_BUS_TYPE,
                WriteAllowedControllerDiscovery::busTypeToString(info.dwDeviceKind));
    if (info.dwDeviceKind == kBusPci) {
        const uint16_t domain = info.wPciDomain;
        const uint8_t bus = info.bPciBus, device = info.bPciDevice, function = info.bPciFunction;
        if (domain != kPciDomainNotKnown) publishText(controller, AC::ATTR_NAME_PCI_DOMAIN, decimal(domain));
        if (bus != kPciPartNotKnown) publishText(controller, AC::ATTR_NAME_PCI_BUS, decimal(bus));
        if (device != kPciPartNotKnown) publishText(controller, AC::ATTR_NAME_PCI_DEVICE, decimal(device));
        if (function != kPciPartNotKnown) publishText(controller, AC::ATTR_NAME_PCI_FUNCTION, decimal(function));
    }
    const uint16_t slot = info.wSlot;
    // The two location forms treat the slot differently: the full form publishes its number as it
    // stands, the slot-only form turns 255 into the unknown text. Any other form publishes no slot
    // at all, which is why the suffix step below checks for the attribute.
    if (info.dwLocationForm == kFullLocation) {
        const uint16_t cabinet = info.wCabinet, cell = info.wCell, ioCabinet = info.wIOCabinet, ioBay = info.wIOBay,
                       ioChassis = info.wIOChassis;
        publishText(controller, AC::ATTR_NAME_SLOT, decimal(slot));
        publishText(controller, AC::ATTR_NAME_CABINET, decimal(cabinet));
        publishText(controller, AC::ATTR_NAME_CELL, decimal(cell));
        publishText(controller, AC::ATTR_NAME_IO_CABINET, decimal(ioCabinet));
        publishText(controller, AC::ATTR_NAME_IO_BAY, decimal(ioBay));
        publishText(controller, AC::ATTR_NAME_IO_CHASSIS, decimal(ioChassis));
    } else if (info.dwLocationForm == kSlotOnly) {
        publishText(controller, AC::ATTR_NAME_SLOT,
                    slot == kSlotNotKnown ? Common::string(AC::ATTR_VALUE_SLOT_UNKNOWN) : decimal(slot));
    }
    // The root visit reads this attribute back to look up the model name, so it has to be
    // published before nameModel is called.
    publishText(controller, AC::ATTR_NAME_SUBSYSTEM_ID, decimal(subsystemIdOf(info)));
    // Only a slot that is known takes the model's suffix; a controller without one gets none.
    if (slotSuffixModel(info) && controller.hasAttribute(AC::ATTR_NAME_SLOT)) {
        // Works on the text just published, so slot "3" is published again as "3b".
        const Common::string text = controller.getValueFor(AC::ATTR_NAME_SLOT);
        if (text != AC::ATTR_VALUE_SLOT_UNKNOWN) publishText(controller, AC::ATTR_NAME_SLOT, text + "b");
    }
}

// Names the controller's model when it is known and the mask enables it.
bool nameModel(Core::Device& controller, const Common::string& name) {
    // The answer tells the caller whether to keep the controller. It is taken from the attribute
    // itself, so an empty or disabled name leads to false unless a name was already there.
    if (!name.empty() && WriteAllowedControllerDiscovery::isControllerEnabled(name))
        publishText(controller, AC::ATTR_NAME_CONTROLLER_NAME, name);
    return controller.hasAttribute(AC::ATTR_NAME_CONTROLLER_NAME);
}

// Each controller's read reports into a return of its own, so one failing controller does not
// keep the next ones from being read; the visit keeps the first failure.
void readFirmware(Schema::ArrayController& controller, Core::OperationReturn& visitResult) {
    Core::OperationReturn own(ATTR_VALUE_STATUS_SUCCESS);
    IdentifyController identify(0, 0);
    ConcreteBMICDevice& bmic = controller;
    // The revision is taken as exactly four characters, so it needs no terminator in the reply.
    if (DeviceCommandReturn::executeCommand(identify, bmic, own) && own)
        publishText(controller, AC::ATTR_NAME_FIRMWARE_VERSION, Common::string(identify.result()->sRAMFirmwareRev, 4));
    else if (visitResult)
        visitResult = own;
}

}  // namespace

DiscoverArrayController::DiscoverArrayController() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverArrayController::~DiscoverArrayController() {}

// Only readFirmware can change the result, so a controller that is skipped for its model does not
// count as a failure.
Core::OperationReturn DiscoverArrayController::visit(Schema::ModRoot& root) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    LocalArrayControllerIterator controllers;
    for (LocalArrayControllerIterator::iterator it = controllers.begin(); it != controllers.end(); ++it) {
        const IMHANDLE handle = *it;
        const _INFOMGR_HOST_DEVICE_INFO info = controllers.getHostDeviceInfo(handle);
        // The unique id and the drive limits are constructor arguments of the real controller, so
        // a temporary device with the fixed limits sends the commands that fetch them.
        ConcreteBMICDevice probe(handle, false, LayoutLimits::FIXED_LOGICAL_DRIVES,
                                 LayoutLimits::FIXED_PHYSICAL_DRIVES);
        const Common::string uniqueId = localUniqueId(probe, info, handle);
        IdentifyController identify(0, 0);
        identify(probe);  // unanswered, the zero-filled reply leaves the default limits
        Schema::ArrayController* controller = new Schema::ArrayController(
            handle, false,
            limitOr(identify.result()->wMaximumLogicalDevicesSupported, LayoutLimits::FIXED_LOGICAL_DRIVES),
            limitOr(identify.result()->wMaximumPhysicalDevicesSupported, LayoutLimits::FIXED_PHYSICAL_DRIVES),
            uniqueId);
        // Ownership passes to the shared pointer at once, so the skip below releases the
        // controller without further care.
        DevicePtr device(controller);
        controller->InitializeSupport(identify.result());
        publishLocalPlace(*controller, info);
        if (!nameModel(*controller, WriteAllowedControllerDiscovery::controllerIDTostring(
                                        controller->getValueFor(AC::ATTR_NAME_SUBSYSTEM_ID))))
            continue;
        readFirmware(*controller, result);
        // The rescan is done before the controller is published, and only for controllers that
        // passed the model check.
        static_cast<ConcreteSCSIDevice&>(*controller).rescanScsiBus();
        publish(root, device);
    }
    // Whether the iterator got an answer from all controllers is known only after the loop. It is
    // recorded on the root and kept apart from the result, which reports firmware reads.
    DiscoverySupport::markRead(root, DiscoverySupport::kLocalControllersNotAllRead,
                               controllers.everyControllerAnswered());
    return result;
}

Core::OperationReturn DiscoverArrayController::visit(Schema::StorageSystem& storageSystem) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // A box's controllers are all one model, named by the box's product identification.
    const Common::string name = WriteAllowedControllerDiscovery::controllerIDTostring(storageSystem.productID());
    const Schema::StorageSystem::PathList paths = storageSystem.storageSystemPathList();
    for (Schema::StorageSystem::PathList::const_iterator it = paths.begin(); it != paths.end(); ++it) {
        const Schema::StorageSystem::_STORAGE_SYSTEM_PATH& path = *it;
        IdentifyController identify(0, 0);
        // The command goes to the storage system and not to the path's controller. Its return is
        // not checked, and the reply is used only for InitializeSupport, since the limits come
        // from the storage system.
        identify(storageSystem);
        Common::string uniqueId = path.controllerSerialNumber;
        const bool portApplies = path.hbaPort != Schema::StorageSystem::HBA_PORT_NOT_APPLICABLE;
        // The port keeps two paths to the same controller apart: serial "X" on ports 1 and 2 gives
        // "X_P1" and "X_P2". Where no port applies, the serial number alone is the id.
        if (portApplies) uniqueId += "_P" + decimal(path.hbaPort);
        Schema::ArrayController* controller = new Schema::ArrayController(
            path.handle, true, storageSystem.maxLogicalUnits(), storageSystem.maxPhysicalUnits(), uniqueId);
        DevicePtr device(controller);
        controller->InitializeSupport(identify.result());
        publishText(*controller, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
        publishText(*controller, AC::ATTR_NAME_BUS_TYPE, storageSystem.busType());
        // The name is the same for all paths, so an unknown or disabled model leaves the storage
        // system without any controllers from this visit.
        if (!nameModel(*controller, name)) continue;
        readFirmware(*controller, result);
        if (portApplies) publishText(*controller, AC::ATTR_NAME_HBA_PORT, decimal(path.hbaPort));
        static_cast<ConcreteSCSIDevice&>(*controller).rescanScsiBus();
        publish(storageSystem, device);
    }
    return result;
}

}  // namespace Operations
