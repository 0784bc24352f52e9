/*
 * Walks the locations behind a controller or storage system, publishes the enclosures found there
 * and revokes those that were known before and did not turn up again. The visits end in one
 * routine that lists the old enclosures, identifies the controller and calls discover per
 * location: box indices on SAS, bus and target pairs otherwise. A Walk carries what the locations
 * share, above all the identifiers already seen and the old enclosures not yet found again.
 * Further locations of a seen enclosure are merged into it. Read failures are gathered on the way
 * and settled after the loop.
 */
#include "storage/discoverstorageenclosure.h"

#include <cstring>
#include <vector>

#include "commands/chassisserialnumber.h"
#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/packbmicdetail.h"
#include "commands/sensecontrollercommand.h"
#include "core/devicefinder.h"
#include "io/concretek9passthroughdevice.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "schema/arraycontroller.h"
#include "schema/storageenclosure.h"
#include "schema/storagesystem.h"
#include "storage/box_readings.h"
#include "storage/cage_positions.h"
#include "storage/discoversep.h"
#include "storage/enclosure_condition.h"
#include "storage/finders/controller_finders.h"
#include "storage/wire_text.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
namespace SE = Interface::StorageMod::StorageEnclosure;
namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;

// A box index travels as one byte; stopping at 254 keeps the cast in the loop lossless and leaves
// 255 unasked.
constexpr unsigned int kLastBoxIndex = 254;
constexpr unsigned int kChassisSerialStart = 2;

Core::DeviceList enclosuresBelow(Core::Device& device) {
    Core::DeviceFinder finder(device.getDevicePtr());
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, SE::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE));
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    return found;
}

// The caller gets a borrowed pointer: the local list is gone on return, and the device tree is
// what keeps the enclosure alive.
Schema::StorageEnclosure* enclosureNamed(Core::Device& device, const Common::string& uniqueId) {
    Core::DeviceList found = enclosuresBelow(device);
    for (Core::DeviceList::iterator it = found.begin(); it != found.end(); ++it) {
        Schema::StorageEnclosure* enclosure = dynamic_cast<Schema::StorageEnclosure*>((*it).get());
        if (enclosure != nullptr && enclosure->uniqueIdentifier() == uniqueId) return enclosure;
    }
    return nullptr;
}

// The target byte under which the enclosure's processor takes pass-through commands.
unsigned char nonDiskDriveNumber(const Core::Device& owner, const _SENSE_BUS_PARAMETERS& bus,
                                 const _IDENTIFY_CONTROLLER& identify, unsigned char a, unsigned char b) {
    const unsigned char target = bus.bSCSITargetID;
    const unsigned char drivesPerBus = identify.bDrivesPerBus;
    // With a = 1 and target 7 this gives (1 + 1) * 16 | 7 = 39; the last form below gives 32 | 16
    // | 7 = 55 for a = 1, b = 1. Both are cut to one byte.
    const unsigned char perBus = static_cast<unsigned char>(((a + 1) * 16) | target);
    if (isController(owner)) return perBus;
    if (isStorageSystem(owner))
        return drivesPerBus == 8 || drivesPerBus == 16 ? perBus
                                                       : static_cast<unsigned char>((a * 32) | (b * 16) | target);
    return 0;
}

// A fibre storage system's enclosure tells its serial number on its own page; otherwise, or
// when that read fails, the bus reply's chassis serial number stands.
Common::string serialNumber(const DevicePtr& owner, const _SENSE_BUS_PARAMETERS& bus, unsigned char nonDisk) {
    const Schema::StorageSystem* storage = dynamic_cast<const Schema::StorageSystem*>(owner.get());
    if (storage != nullptr && storage->busType() == AC::ATTR_VALUE_BUS_TYPE_FIBRE) {
        ConcreteK9PassThroughDevice enclosureProcessor(static_cast<const ConcreteSCSIDevice&>(*storage).handle(),
                                                       nonDisk);
        _CHASSIS_SERIAL_NUMBER_PAGE page;
        std::memset(&page, 0, sizeof(page));
        ReadChassisSerialNumber read(page);
        if (read(enclosureProcessor)) {
            const char* text = reinterpret_cast<const char*>(page.bPage) + kChassisSerialStart;
            // strnlen stops at the end of the page, so a serial number without a closing NUL is
            // not read beyond it; an empty one falls through to the bus reply.
            const unsigned int length =
                static_cast<unsigned int>(strnlen(text, sizeof(page.bPage) - kChassisSerialStart));
            if (length != 0) return Common::string(text, length);
        }
    }
    return wireText(bus.sChassisSerialNumber);
}

Common::string withLocation(const Common::string& text, unsigned char a, unsigned char b) {
    return text + decimal(a) + decimal(b);
}

bool holds(const Common::list<Common::string>& list, const Common::string& text) {
    for (Common::list<Common::string>::const_iterator it = list.begin(); it != list.end(); ++it)
        if (*it == text) return true;
    return false;
}

Common::string valueOf(const Core::Device& device, const char* name) {
    return device.hasAttribute(name) ? device.getValueFor(name) : Common::string();
}

// How an enclosure is known across rescans: on SAS by its serial number (or the owner's unique
// id) and location; otherwise by its serial number, or, without one, by what places it.
Common::string uniqueIdOf(const Core::Device& device, bool sas, const Common::string& serial, bool external,
                          unsigned char a, unsigned char b) {
    const char* const uniqueIdName = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;
    // On SAS the location is part of the identifier even with a serial number: boxes 1 and 2 that
    // both tell "SN" become "SN10" and "SN20" and stay two enclosures.
    if (sas) return withLocation(serial.empty() ? valueOf(device, uniqueIdName) : serial, a, b);
    // Here the serial number stands alone, so two locations that tell the same one get one
    // identifier, which is how discover comes to merge them.
    if (!serial.empty()) return serial;
    if (external) return withLocation(Common::string(), a, b);
    // The chassis serial number is taken without a location, so internal locations that lack a
    // serial number of their own fall together into one enclosure.
    if (device.hasAttribute(SS::ATTR_NAME_CHASSIS_SERIAL_NUMBER))
        return device.getValueFor(SS::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
    if (device.hasAttribute(AC::ATTR_NAME_CONTROLLER_SERIAL_NUMBER))
        return withLocation(device.getValueFor(AC::ATTR_NAME_CONTROLLER_SERIAL_NUMBER), a, b);
    return withLocation(valueOf(device, uniqueIdName), a, b);
}

// An enclosure found again is no longer one to remove.
void forgetEqual(Core::DeviceList& previous, const Schema::StorageEnclosure& enclosure) {
    for (Core::DeviceList::iterator it = previous.begin(); it != previous.end(); ++it)
        if (**it == enclosure) {
            previous.erase(it);
            return;
        }
}

Core::FilterReturn availability(const DevicePtr& device) {
    if (isStorageSystem(*device)) return Core::FilterReturn();
    if (isLocal(*device)) return FilterControllerStatus().apply(device);
    return Core::FilterReturn(kNotApplicable);
}

}  // namespace

// State of one pass over the locations. The members are filled by position in visit, so their
// order matters there, and the references must outlive the walk: identify refers to the reply held
// by the command object in that routine.
struct DiscoverStorageEnclosure::Walk {
    Core::Device& device;
    ConcreteBMICDevice& bmic;
    Common::list<Common::string> seen;
    Core::DeviceList previous;
    DevicePtr owner;
    const _IDENTIFY_CONTROLLER& identify;
    bool sas;
    // Whose reading the location reads share.
    IMHANDLE unit;
    // Set by any unanswered location, an empty one included; locationUnread is the narrower case.
    bool replyFailed = false;
    // A location failed without the answer of an empty one (the controller carried the command out
    // and the target reported its status): what it holds was not read.
    bool locationUnread = false;
    // The box indices whose read failed so, and those whose read failed in any way.
    std::vector<unsigned char> unreadBoxes{};
    std::vector<unsigned char> failedBoxes{};
};

DiscoverStorageEnclosure::DiscoverStorageEnclosure() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverStorageEnclosure::~DiscoverStorageEnclosure() {}

Core::OperationReturn DiscoverStorageEnclosure::visit(Schema::ArrayController& controller) {
    return visit(controller, controller);
}

Core::OperationReturn DiscoverStorageEnclosure::visit(Schema::StorageSystem& storageSystem) {
    return visit(storageSystem, storageSystem);
}

Core::OperationReturn DiscoverStorageEnclosure::visit(Core::Device& device, ConcreteBMICDevice& bmic) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    Core::DeviceList previous = enclosuresBelow(device);
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    if (DeviceCommandReturn::executeCommand(identify, bmic, result) && result) {
        const _IDENTIFY_CONTROLLER& id = *identify.result().get();
        Walk walk{
            device, bmic,      Common::list<Common::string>(), previous, storageSystemFinder(device.getDevicePtr()),
            id,     isSas(id), BoxReadings::unitOf(device)};
        if (walk.sas) {
            const unsigned int enclosures = id.bEnclosureCount;
            unsigned int found = 0;
            // Box indices may have gaps, so the loop runs until the controller's count is reached:
            // with two enclosures at 0 and 5 it makes six reads, with a count of 0 none.
            for (unsigned int box = 0; found < enclosures && box <= kLastBoxIndex; ++box)
                if (discover(walk, static_cast<unsigned char>(box), 0)) ++found;
            const bool allRead = enclosuresAllRead(walk.replyFailed, found, enclosures);
            markDrivesRead(device, kEnclosureReplyFailed, allRead);
            // While an enclosure the controller counts was not found, any box that failed its read
            // may be it, whatever the controller answered.
            listSepsOfUnreadBoxes(walk, allRead ? walk.unreadBoxes : walk.failedBoxes);
        } else {
            const unsigned int chips = id.bProtocolChipCount;
            // With two chips the (bus, target) order is (0,0), (1,0), (0,1), (1,1), the order in
            // which discover numbers the boxes; the first location of an enclosure gives it its
            // number.
            for (unsigned int target = 0; target < 2; ++target)
                for (unsigned int bus = 0; bus < chips; ++bus)
                    discover(walk, static_cast<unsigned char>(bus), static_cast<unsigned char>(target));
            // Empty locations are normal in this walk and also fail to answer, so the mark follows
            // locationUnread and not replyFailed.
            markDrivesRead(device, kEnclosureReplyFailed, !walk.locationUnread);
        }
        // The walk worked on its own copy. Without this line the enclosures found again would
        // still be in previous and be revoked below.
        previous = walk.previous;
    } else {
        // A controller that cannot be identified said nothing about its enclosures.
        previous.clear();
    }
    for (Core::DeviceList::iterator it = previous.begin(); it != previous.end(); ++it) revoke(device, *it);
    return result;
}

// Handles one location and returns whether an enclosure is there; a further location of a known
// one counts too. On SAS a is the box index and b is 0.
bool DiscoverStorageEnclosure::discover(Walk& walk, unsigned char a, unsigned char b) {
    const BoxReadings::ReadingPtr<_SENSE_BUS_PARAMETERS> reading =
        BoxReadings::sense<SenseBusParametersTrait>(walk.unit, walk.bmic, PACK_BMIC_DETAIL(0, 0, b, a));
    if (!reading->answered) {
        walk.replyFailed = true;
        walk.locationUnread = walk.locationUnread || reading->unread;
        if (reading->unread && walk.sas) walk.unreadBoxes.push_back(a);
        if (walk.sas) walk.failedBoxes.push_back(a);
        return false;
    }
    const _SENSE_BUS_PARAMETERS& bus = *reading->reply.get();
    const unsigned char bays = bus.bBayCount;
    // On SAS a box with bays is enough; elsewhere the reply must pass isMakersEnclosure.
    if (!isMakersEnclosure(bus) && !(walk.sas && bays != 0)) return false;
    const unsigned char nonDisk = nonDiskDriveNumber(*walk.owner, bus, walk.identify, a, b);
    const Common::string serial = serialNumber(walk.owner, bus, nonDisk);
    // The mark sits in a different field per bus type: the second character of the port on SAS, as
    // in "1E", the thirteenth of the product identification otherwise.
    const bool external = walk.sas ? bus.sPhysicalPort[1] == 'E' : bus.boxInquiryData.sProductID[12] == 'E';
    const Common::string uniqueId = uniqueIdOf(walk.device, walk.sas, serial, external, a, b);
    const Core::PrivateAttribute boxIndex(SE::ATTR_NAME_BOX_INDEX, Common::Any(a));
    if (holds(walk.seen, uniqueId)) {
        Schema::StorageEnclosure* known = enclosureNamed(walk.device, uniqueId);
        // The identifier was seen, but no such enclosure is below the device; the location still
        // counts as found.
        if (known == nullptr) return true;
        known->AddDriveCageLocation(Schema::StorageEnclosure::CageLocation(a, b));
        EnclosureCondition::mergeFurtherLocation(*known, bus);
        if (walk.sas) PublishPrivateAttribute(*known, boxIndex);
        return true;
    }
    walk.seen.push_back(uniqueId);
    const unsigned char chips = walk.identify.bProtocolChipCount;
    const unsigned char physicalBox = bus.bPhysicalBox;
    // Outside SAS the number is computed: with two chips, b = 1 and a = 1 give 1 * 2 + 1 + 1 = 4.
    const unsigned char box = walk.sas ? physicalBox : static_cast<unsigned char>(b * chips + a + 1);
    Schema::StorageEnclosure* enclosure = new Schema::StorageEnclosure(box, serial, uniqueId, nonDisk);
    const DevicePtr fresh(enclosure);
    enclosure->AddDriveCageLocation(Schema::StorageEnclosure::CageLocation(a, b));
    publishText(*enclosure, SE::ATTR_NAME_LOCATION,
                external ? SE::ATTR_VALUE_LOCATION_EXTERNAL : SE::ATTR_VALUE_LOCATION_INTERNAL);
    EnclosureCondition::publishForNewEnclosure(*enclosure, bus, walk.identify, walk.sas);
    if (walk.sas) PublishPrivateAttribute(*enclosure, boxIndex);
    forgetEqual(walk.previous, *enclosure);
    publish(walk.device, fresh);
    return true;
}

void DiscoverStorageEnclosure::listSepsOfUnreadBoxes(Walk& walk, const std::vector<unsigned char>& boxes) {
    // A storage system names a box's processors in the box's own read, which failed.
    ConcreteSCSIDevice* scsi = dynamic_cast<ConcreteSCSIDevice*>(&walk.device);
    if (scsi == nullptr || !isController(walk.device)) return;
    void* const handle = scsi->handle();
    DiscoverSEP seps;
    // The target is the controller but the index is the box's, so processors inside a box that
    // could not be read are placed under the controller. Once a call has identified all the
    // reported processors, the boxes that follow can use its kept readings. Failures here do not
    // reach the discovery's result.
    for (unsigned char box : boxes) seps.discover(walk.device, walk.bmic, *scsi, handle, box);
}

Common::shared_ptr<Core::Filter> DiscoverStorageEnclosure::pFilterImpl() const {
    return makeVerdictFilter(availability);
}

}  // namespace Operations
