/*
 * Reads the configuration area of each present drive and reports every distinct content once,
 * together with the numbers of the drives that hold it. The controller's identify data supplies
 * the map of present drives; each one is then looked up, identified and read block by block. Where
 * the area starts and how long it is comes from the drive itself if it reports a size, otherwise
 * from the storage system or controller model. The contents serve as map keys, which does the
 * grouping, and the report is built once all drives have been read.
 */
#include "diagnostics/readconfigurationdata.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/structures/scsi_data_structures.h"
#include "commands/sensecontrollercommand.h"
#include "commands/standardscsicommands.h"
#include "commands/typeproxy.h"
#include "common/conversion.h"
#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/diagnostictree.h"
#include "diagnostics/storagemodels.h"
#include "commands/ports/scsidevice.h"
#include "schema/arraycontroller.h"
#include "schema/physicaldrive.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;
using DiagnosticTree::appendMember;
using DiagnosticTree::NodePtr;
using DiagnosticTree::ValueMap;

// The storage-system models that place the area by rule (S1 at the end of the drive, the others
// near its start) and the host controllers that do; a drive that reports its area needs none.
const char* const kEndOfDriveModel = SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR;
// Both getDataLocation and getDataSize consult this list, so a model added here gets start block
// 207 and a length of 84 blocks together.
const char* const kShortAreaModels[] = {
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_EL,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_LFF,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_SFF,
};
const char* const kLongAreaModel = SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR;
const char* const kHostControllerModels[] = {
    AC::ATTR_VALUE_CONTROLLER_NAME_QUARVEL, AC::ATTR_VALUE_CONTROLLER_NAME_ULVANE,
    AC::ATTR_VALUE_CONTROLLER_NAME_MIRLOT,  AC::ATTR_VALUE_CONTROLLER_NAME_TALVOREN,
    AC::ATTR_VALUE_CONTROLLER_NAME_PESKAL,  AC::ATTR_VALUE_CONTROLLER_NAME_ORVENTH,
    AC::ATTR_VALUE_CONTROLLER_NAME_BRILMAR, AC::ATTR_VALUE_CONTROLLER_NAME_GASTOVE,
    AC::ATTR_VALUE_CONTROLLER_NAME_NEBRIC,  AC::ATTR_VALUE_CONTROLLER_NAME_TROMIL,
};

// Starts and lengths are counted in blocks of kBlockSize bytes: 84 blocks make 43008 bytes, 111
// make 56832 and 62 make 31744.
const unsigned int kStorageSystemAreaStart = 207;
const unsigned int kHostControllerAreaStart = 145;
const unsigned int kShortArea = 84;
const unsigned int kLongArea = 111;
const unsigned int kHostControllerArea = 62;

const unsigned int kBlockSize = 512;
// Larger areas are not read: no model keeps one, and the key would have to hold it whole.
const unsigned int kLargestReadArea = 65536;

typedef Common::list<unsigned short> DriveNumbers;
// Keyed by the area's bytes, zero bytes included.
typedef Common::map<Common::string, DriveNumbers> DriveGroups;

// The array is taken by reference so that its length is deduced, and a list can grow without a
// separate count to maintain.
template <std::size_t N>
bool listed(const Common::string& text, const char* const (&names)[N]) {
    for (const char* name : names)
        if (text == name) return true;
    return false;
}

// A name the device does not carry matches no model.
Common::string modelOf(const Core::Device& device, const char* name) {
    return device.hasAttribute(name) ? device.getValueFor(name) : Common::string();
}

// Without a scope the model is empty text. Location and size then fall through to 0, and only
// drives that report their own area are read.
Common::string modelOf(const Common::shared_ptr<Core::Device>& scope, const char* name) {
    return scope.get() == nullptr ? Common::string() : modelOf(*scope, name);
}

// Copies bytes so that the field may lie at any alignment. T must have the member's exact width,
// and the bytes are taken in host order without swapping.
template <class T>
T fieldAt(const _PHYSICAL_DRIVE_STATUS& status, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&status) + offset, sizeof value);
    return value;
}

// Counted in blocks. Zero means that the drive reports no area, which sends both getters to the
// model rules.
unsigned int reportedAreaSize(const _PHYSICAL_DRIVE_STATUS& status) {
    return fieldAt<uint32_t>(status, offsetof(_PHYSICAL_DRIVE_STATUS, dwRISSize));
}

Common::shared_ptr<Core::Device> findDrive(Core::Device& device, unsigned short number) {
    namespace PD = Interface::StorageMod::PhysicalDrive;
    Core::DeviceFinder finder(device.getDevicePtr());
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    // Attributes are compared as text, so the number is converted first. Both attributes are given
    // to the finder because a number alone does not say that the device is a drive.
    finder.AddAttribute(Core::Attribute(PD::ATTR_NAME_DEVICE_NUMBER, Conversion::toString(number)));
    return finder.find(Core::DeviceFinder::DOWN);
}

// The drive's area as it reads back block by block; a failed read ends it, the rest stays zero.
// The first byte and the last two vary with every copy and are left out of the comparison.
Common::string readArea(SCSIDevice& drive, unsigned int location, unsigned int blocks) {
    // Needs at least one block, since the masking below writes to the first and last two bytes;
    // areaOf turns a count of zero away beforehand.
    std::vector<unsigned char> area(static_cast<std::size_t>(blocks) * kBlockSize, 0);
    for (unsigned int block = 0; block < blocks; ++block) {
        _READ_WRITE_512_BUFFER buffer{};
        SCSIRead10 read(location + block, buffer);
        read.NoCache(true);
        read.PassThrough(true);
        if (!read(drive)) break;
        // Copied only after a successful read, so a failed block cannot leave partial data in the
        // area.
        std::memcpy(area.data() + static_cast<std::size_t>(block) * kBlockSize, buffer.pbData, kBlockSize);
    }
    area[0] = 0;
    area[area.size() - 1] = 0;
    area[area.size() - 2] = 0;
    // The length is passed explicitly because the area contains zero bytes, at which a plain C
    // string would end.
    return Common::string(reinterpret_cast<const char*>(area.data()), static_cast<unsigned int>(area.size()));
}

// The area of present drive `number`, or the empty text when it cannot be read.
Common::string areaOf(Core::Device& device, BMICDevice& controller, const Common::shared_ptr<Core::Device>& scope,
                      unsigned short number) {
    const Common::shared_ptr<Core::Device> drive = findDrive(device, number);
    // A drive that was not found gives a null pointer, and the cast passes null through, so one
    // test covers both a missing drive and one without SCSI access.
    SCSIDevice* driveScsi = dynamic_cast<SCSIDevice*>(drive.get());
    if (driveScsi == nullptr) return Common::string();
    Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
    // The identify command goes through the controller, while the area itself is read from the
    // drive's own device.
    if (!Schema::PhysicalDrive::identifyPhysicalDrive(device.getDevicePtr(), controller, number, status))
        return Common::string();
    const unsigned int location = ReadConfigurationData::getDataLocation(status, scope);
    const unsigned int blocks = ReadConfigurationData::getDataSize(status, scope);
    // The upper limit of 65536 blocks amounts to 32 MiB for a single drive, held in the buffer and
    // again in the key.
    if (blocks == 0 || blocks > kLargestReadArea) return Common::string();
    return readArea(*driveScsi, location, blocks);
}

void appendGroup(const NodePtr& root, const Common::string& area, const DriveNumbers& drives) {
    const std::vector<unsigned short> numbers = DiagnosticTree::wordsOf(drives);
    // The size is in bytes, two for each drive number, so three drives give 6.
    const unsigned int numberBytes = static_cast<unsigned int>(2 * numbers.size());
    const NodePtr structure = DiagnosticTree::appendStructure(root, "CONFIGURATION_DATA");
    appendMember(structure, "WORD []", numberBytes, "wDeviceNumber",
                 toNumberTypeProxyWithSize(numbers.data(), numberBytes));
    // These are the bytes used for comparison, so the first and the last two appear as zero
    // whatever the drives hold. For drives that gave no area the member is empty.
    appendMember(structure, "BYTE []", area.size(), "bBuffer",
                 toNumberTypeProxyWithSize(reinterpret_cast<const unsigned char*>(area.c_str()), area.size()));
}

}  // namespace

ReadConfigurationData::ReadConfigurationData() : NamedOperation(TYPE_MODIFIER_ON_REQUEST) {}

ReadConfigurationData::~ReadConfigurationData() {}

// A returned text is the reason for refusing, and null means the operation is offered.
Common::shared_ptr<Core::Filter> ReadConfigurationData::pFilterImpl() const {
    // Remote controllers and the models that keep no readable area are not offered the read, nor
    // a device without drives.
    return Core::makeFilter([](Core::Device& device) -> const char* {
        namespace Reasons = Interface::KELMMod::UnavailableOperationReason;
        if (device.getValueFor(AC::ATTR_NAME_LOCATION) == AC::ATTR_VALUE_LOCATION_REMOTE)
            return Reasons::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
        const Common::string model = modelOf(device, SS::ATTR_NAME_STORAGE_SYSTEM_NAME);
        if (model == kEndOfDriveModel || StorageModels::isEnclosureModel(model))
            return Reasons::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
        // Has to come before the conversion below, which needs a value to work on.
        if (!device.hasAttribute(SS::ATTR_NAME_PHYSICAL_DRIVE_COUNT))
            return Reasons::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;
        if (Conversion::toNumber<unsigned short>(device.getValueFor(SS::ATTR_NAME_PHYSICAL_DRIVE_COUNT)) == 0)
            return Interface::DiagnosticMod::UnavailableOperationReason::
                ATTR_VALUE_UNAVAILABLE_REASON_PHYSICAL_DRIVE_COUNT_ZERO;
        return nullptr;
    });
}

unsigned int ReadConfigurationData::getDataLocation(const Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status,
                                                    Common::shared_ptr<Core::Device> scope) {
    // The reported size decides, not the start, so a reported start of block 0 is accepted as it
    // is. The status must not be null here.
    if (reportedAreaSize(*status.get()) != 0)
        return static_cast<unsigned int>(
            fieldAt<uint64_t>(*status.get(), offsetof(_PHYSICAL_DRIVE_STATUS, qwRISStartingLBA)));
    const Common::string model = modelOf(scope, SS::ATTR_NAME_STORAGE_SYSTEM_NAME);
    // With 1000000 total and 10000 reserved blocks the area starts at 990207, which is 207 blocks
    // into the reserved part.
    if (model == kEndOfDriveModel)
        return fieldAt<uint32_t>(*status.get(), offsetof(_PHYSICAL_DRIVE_STATUS, dwTotalBlocks)) -
               fieldAt<uint32_t>(*status.get(), offsetof(_PHYSICAL_DRIVE_STATUS, dwReservedBlocks)) +
               kStorageSystemAreaStart;
    if (listed(model, kShortAreaModels) || model == kLongAreaModel) return kStorageSystemAreaStart;
    // Tested after the storage system models, so a known system name takes precedence over the
    // controller's name.
    if (listed(modelOf(scope, AC::ATTR_NAME_CONTROLLER_NAME), kHostControllerModels)) return kHostControllerAreaStart;
    return 0;
}

// Follows the same precedence as getDataLocation. A model handled in only one of the two would get
// a length without its start or a start without a length, so change them together.
unsigned int ReadConfigurationData::getDataSize(const Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status,
                                                Common::shared_ptr<Core::Device> scope) {
    const unsigned int reported = reportedAreaSize(*status.get());
    if (reported != 0) return reported;
    const Common::string model = modelOf(scope, SS::ATTR_NAME_STORAGE_SYSTEM_NAME);
    if (model == kLongAreaModel) return kLongArea;
    if (model == kEndOfDriveModel || listed(model, kShortAreaModels)) return kShortArea;
    if (listed(modelOf(scope, AC::ATTR_NAME_CONTROLLER_NAME), kHostControllerModels)) return kHostControllerArea;
    // No rule applies. areaOf takes this zero as nothing to read and ignores the location.
    return 0;
}

// The same object is passed twice because read needs it both as a device with attributes and as a
// target for controller commands.
Core::OperationReturn ReadConfigurationData::visit(Schema::StorageSystem& device) {
    return read(device, static_cast<BMICDevice&>(device));
}

Core::OperationReturn ReadConfigurationData::visit(Schema::ArrayController& device) {
    return read(device, static_cast<BMICDevice&>(device));
}

Core::OperationReturn ReadConfigurationData::read(Core::Device& device, BMICDevice& controller) {
    Core::OperationReturn result;
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    // On failure the result goes back as the command left it, before any report is begun.
    if (!DeviceCommandReturn::executeCommand(identify, controller, result)) return result;
    const Common::shared_ptr<Core::Device> scope = ControllerFeatures::storageScopeOf(device.getDevicePtr());
    // Points into the result held by identify, which must therefore live until the loop is done.
    const unsigned char* present = identify.result()->pbBigDrivePresentMap;

    DriveGroups groups;
    for (unsigned int number = 0; number < 8 * sizeof(identify.result()->pbBigDrivePresentMap); ++number) {
        // One bit per drive, lowest bit first: drive 10 is bit 2 of byte 1.
        if ((present[number / 8] & (1u << (number % 8))) == 0) continue;
        const unsigned short drive = static_cast<unsigned short>(number);
        // The first drive with a given content creates the group and later ones join it, so
        // numbers within a group ascend. Drives without a readable area share the group with the
        // empty key.
        groups[areaOf(device, controller, scope, drive)].push_back(drive);
    }

    const NodePtr root = DiagnosticTree::beginReport(result);
    for (DriveGroups::const_iterator group = groups.begin(); group != groups.end(); ++group)
        appendGroup(root, group->first, group->second);
    return result;
}

}  // namespace Operations
