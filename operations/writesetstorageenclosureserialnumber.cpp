/*
 * Replaces the serial number inside an enclosure's chassis page by reading the page, changing only
 * the serial field and writing the page back. Commands travel on the storage system's handle but
 * are addressed to the enclosure by its own drive number. The filter decides beforehand whether
 * the enclosure qualifies, from the cages found under the storage system, a revision number read
 * from the enclosure and the length of the present serial. The length limits are shared by the
 * filter, the capability and the check on the argument.
 */
#include "operations/writesetstorageenclosureserialnumber.h"

#include <cctype>
#include <cstring>

#include "commands/autorevnumber.h"
#include "commands/chassisserialnumber.h"
#include "commands/devicecommandreturn.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "io/concretek9passthroughdevice.h"
#include "schema/storageenclosure.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

namespace SE = Interface::StorageMod::StorageEnclosure;
namespace DC = Interface::StorageMod::DriveCage;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
using Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;

typedef Common::shared_ptr<Core::Device> DevicePtr;

// The enclosure models whose serial page may be rewritten, by their cages' product
// identification: an enclosure of one such cage, or the two halves of a duplex enclosure.
const char* const kSingleCage[] = {"SERVENTA KXE    "};
// Each product text is 16 characters long including its blanks, the width of the SCSI product
// identification field, so the inner and trailing blanks are part of the value.
const char* const kFirstHalf[] = {"SERVENTA KXE  DT", "SERVENTA KXF  DT"};
const char* const kSecondHalf[] = {"SERVENTA KXE  DB", "SERVENTA KXF  DB"};

// The field covers bytes 2 to 25 of the page. It is wider than the longest accepted serial, so the
// remainder has to be cleared on each write.
constexpr unsigned int kSerialOffset = 2;
constexpr unsigned int kSerialField = 24;
constexpr unsigned char kFirstChangeableRevision = 2;

template <std::size_t N>
Core::DeviceList cagesOf(const DevicePtr& storageSystem, const char* const (&products)[N]) {
    // One search is run per product and the hits are pooled, so callers can count the cages of a
    // whole group of models by the size of the list.
    Core::DeviceList cages;
    for (const char* product : products) {
        Core::DeviceFinder finder(storageSystem);
        finder.AddAttribute(
            Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, DC::ATTR_VALUE_TYPE_DRIVE_CAGE));
        finder.AddAttribute(Core::Attribute(DC::ATTR_NAME_PRODUCT_ID, product));
        Core::DeviceList found;
        finder.find(found, Core::DeviceFinder::DOWN);
        for (Core::DeviceList::iterator it = found.begin(); it != found.end(); ++it) cages.push_back(*it);
    }
    return cages;
}

ConcreteK9PassThroughDevice passThroughTo(Schema::StorageSystem& storageSystem,
                                          const Schema::StorageEnclosure& enclosure) {
    // The handle comes from the storage system and the address from the enclosure; both are needed
    // to reach the enclosure through the box.
    return ConcreteK9PassThroughDevice(static_cast<ConcreteSCSIDevice&>(storageSystem).handle(),
                                       enclosure.nonDiskDriveNumber());
}

bool revisionAllowsChange(Schema::StorageSystem& storageSystem, const Schema::StorageEnclosure& enclosure) {
    ConcreteK9PassThroughDevice device = passThroughTo(storageSystem, enclosure);
    _AUTO_REV_NUMBER number;
    // Starts at zero, below the lowest accepted revision. A failed read gives false without the
    // number being looked at.
    number.bNumber = 0;
    ReadAutoRevNumber read(number);
    return read(device) && number.bNumber >= kFirstChangeableRevision;
}

DevicePtr enclosureAbove(const DevicePtr& cage) {
    Core::DeviceFinder finder(cage);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, SE::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE));
    return finder.find(Core::DeviceFinder::UP);
}

// Accepts two layouts, counted over the whole storage system: one single cage and no halves, or no
// single cage and exactly one of each half. Any other mix is refused, for example a single cage
// next to a first half.
bool supportedCages(Schema::StorageSystem& storageSystem, const Schema::StorageEnclosure& enclosure) {
    const DevicePtr box = storageSystem.getDevicePtr();
    const Core::DeviceList single = cagesOf(box, kSingleCage);
    const Core::DeviceList first = cagesOf(box, kFirstHalf);
    const Core::DeviceList second = cagesOf(box, kSecondHalf);
    if (single.size() == 1 && first.empty() && second.empty()) return revisionAllowsChange(storageSystem, enclosure);
    if (!single.empty() || first.size() != 1 || second.size() != 1) return false;
    const DevicePtr firstHalf = *first.begin();
    // In a duplex pair only the enclosure above the first half may be changed, so the same
    // operation is not offered on the enclosure of the second half.
    if (enclosureAbove(firstHalf).get() != &enclosure) return false;
    // This sends a command to the device, so it comes after the cheaper checks on the device tree.
    if (!revisionAllowsChange(storageSystem, enclosure)) return false;
    const DevicePtr secondParent = (*second.begin())->pParent();
    // Fails only when the second half sits directly under this enclosure while the first half has
    // a different direct parent.
    return secondParent.get() != &enclosure || secondParent.get() == firstHalf->pParent().get();
}

bool serialNumberAllowed(const Common::string& serial) {
    if (serial.size() < WriteSetStorageEnclosureSerialNumber::MINIMUM_LENGTH ||
        serial.size() > WriteSetStorageEnclosureSerialNumber::MAXIMUM_LENGTH)
        return false;
    // The cast matters: passing a negative char to isalnum is undefined behaviour.
    for (unsigned int i = 0; i < serial.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(serial[i]))) return false;
    return true;
}

}  // namespace

WriteSetStorageEnclosureSerialNumber::WriteSetStorageEnclosureSerialNumber() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteSetStorageEnclosureSerialNumber::~WriteSetStorageEnclosureSerialNumber() {}

Core::OperationReturn WriteSetStorageEnclosureSerialNumber::visit(Schema::StorageEnclosure& enclosure) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(SE::ATTR_NAME_SERIAL_NUMBER)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, SE::ATTR_NAME_SERIAL_NUMBER, result);
        return result;
    }
    const Common::string given = getArgValue(SE::ATTR_NAME_SERIAL_NUMBER);
    if (!serialNumberAllowed(given)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_INVALID, SE::ATTR_NAME_SERIAL_NUMBER, result);
        return result;
    }
    // The page holds 10 or 12 characters: an 11-character number gets a trailing blank.
    char serial[MAXIMUM_LENGTH + 1] = {};
    // Lower-case letters are accepted but stored as capitals.
    for (unsigned int i = 0; i < given.size(); ++i)
        serial[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(given[i])));
    unsigned int length = static_cast<unsigned int>(given.size());
    // With 11 characters the blank goes to index 11 and length becomes 12. Lengths 10 and 12 pass
    // unchanged.
    if (length == MAXIMUM_LENGTH - 1) serial[length++] = ' ';

    const DevicePtr unit =
        enclosure.pParent().get() != nullptr ? storageSystemFinder(enclosure.pParent()) : DevicePtr();
    Schema::StorageSystem* storageSystem = dynamic_cast<Schema::StorageSystem*>(unit.get());
    if (storageSystem == nullptr) return result;
    ConcreteK9PassThroughDevice device = passThroughTo(*storageSystem, enclosure);
    _CHASSIS_SERIAL_NUMBER_PAGE page;
    std::memset(&page, 0, sizeof(page));
    ReadChassisSerialNumber read(page);
    // The page is read first so that the bytes outside the serial field are written back as they
    // were. If the read fails, nothing is written, because the zeroed buffer would wipe those
    // bytes.
    if (!DeviceCommandReturn::executeCommand(read, static_cast<SCSIDevice&>(device), result) || !result) return result;
    // Clearing the full field removes the tail of a longer old serial. A 10-character number
    // leaves the last 14 of the 24 bytes zero.
    std::memset(page.bPage + kSerialOffset, 0, kSerialField);
    std::memcpy(page.bPage + kSerialOffset, serial, length);
    WriteChassisSerialNumber write(page);
    DeviceCommandReturn::executeCommand(write, static_cast<SCSIDevice&>(device), result);
    // The second read refills the same buffer after the write and hands its outcome to the same
    // result.
    ReadChassisSerialNumber readBack(page);
    DeviceCommandReturn::executeCommand(readBack, static_cast<SCSIDevice&>(device), result);
    return result;
}

Common::shared_ptr<Core::Capability> WriteSetStorageEnclosureSerialNumber::getCapabilityPtr(DevicePtr device) {
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    // Offers the same limits, 10 to 12 characters, that serialNumberAllowed enforces, though the
    // rule of letters and digits only is not expressed here. The device must not be null, since it
    // is used below without a test.
    Common::shared_ptr<Core::Capability> serial =
        CapabilityNodes::openTextClass(SE::ATTR_NAME_SERIAL_NUMBER, MINIMUM_LENGTH, MAXIMUM_LENGTH);
    const Common::string current = device->hasAttribute(SE::ATTR_NAME_SERIAL_NUMBER)
                                       ? device->getValueFor(SE::ATTR_NAME_SERIAL_NUMBER)
                                       : Common::string();
    CapabilityPublisher::Publish(*serial, CapabilityNodes::instance(current, true, true));
    CapabilityPublisher::Publish(*root, serial);
    return root;
}

Common::shared_ptr<Core::Filter> WriteSetStorageEnclosureSerialNumber::pFilterImpl() const {
    return Core::makeFilter([](Core::Device& device) -> const char* {
        Schema::StorageEnclosure* enclosure = dynamic_cast<Schema::StorageEnclosure*>(&device);
        const DevicePtr unit = storageSystemFinder(device.getDevicePtr());
        Schema::StorageSystem* storageSystem = dynamic_cast<Schema::StorageSystem*>(unit.get());
        // Both pointers are needed by the cage check that follows, so this test must stay ahead of
        // it.
        if (enclosure == nullptr || storageSystem == nullptr) return ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
        // May read the revision number from the enclosure, so evaluating the filter can cause
        // device traffic.
        if (!supportedCages(*storageSystem, *enclosure))
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_SUPPORTED_DRIVE_CAGE_NOT_FOUND;
        if (!device.hasAttribute(SE::ATTR_NAME_SERIAL_NUMBER))
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_SERIAL_NUMBER_NOT_CHANGEABLE;
        const unsigned int length = device.getValueFor(SE::ATTR_NAME_SERIAL_NUMBER).size();
        // An empty serial may be filled in, and one of 10 to 12 characters replaced. A present
        // serial of 8 characters, for instance, is refused because it does not fit the format
        // written here.
        const bool changeable = length == 0 || (length >= MINIMUM_LENGTH && length <= MAXIMUM_LENGTH);
        return changeable ? nullptr : Reason::ATTR_VALUE_UNAVAILABLE_REASON_SERIAL_NUMBER_NOT_CHANGEABLE;
    });
}

}  // namespace Operations
