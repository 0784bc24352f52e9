/*
 * Publishes the tape drives among a controller's non-disk positions. The three visits share
 * discover, which identifies the controller, sorts out which positions belong to a cage, and for
 * each position left combines the inquiry, the library's list of tape handles and the drive
 * status. describe turns those readings into attributes of a new tape drive, or leaves a mark
 * where a reading failed. The marks of an earlier run are taken off the children before the loop,
 * so they must not be cleared after it.
 */
#include "storage/discovertapedrive.h"

#include <cstring>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "core/devicefinder.h"
#include "io/concretebmicdevice.h"
#include "io/tapedriveiterator.h"
#include "schema/arraycontroller.h"
#include "schema/drivecage.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"
#include "schema/tapedrive.h"
#include "storage/box_readings.h"
#include "storage/cage_positions.h"
#include "storage/finders/controller_finders.h"
#include "storage/path_members.h"
#include "storage/wire_text.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
namespace TD = Interface::StorageMod::TapeDrive;
namespace AC = Interface::StorageMod::ArrayController;

constexpr unsigned char kSequentialAccess = 1;
constexpr unsigned char kCdRom = 5;

// The field is a fixed eight bytes with no terminator, so it is compared whole, padding included:
// "QV" followed by six blanks matches, "QV" followed by zero bytes does not.
bool makersVendor(const char (&vendor)[8]) {
    return std::memcmp(vendor, "TESSAL  ", 8) == 0 || std::memcmp(vendor, "QV      ", 8) == 0;
}

const char* bootRecoveryMode(const _PASS_THROUGH_SPECIAL_INQUIRY& inquiry) {
    const _SCSI_STANDARD_INQUIRY_DATA& standard = inquiry.standardInquiryResponse;
    // Both the vendor and the "DR-" tag have to match; either one missing means not supported,
    // whatever device type is reported.
    if (!makersVendor(standard.sVendorID) || std::memcmp(standard.bVendorSpecific2, "DR-", 3) != 0)
        return TD::ATTR_VALUE_ZRCV_MODE_NOT_SUPPORTED;
    // The low five bits of the byte hold the device type, the upper three are dropped: 0x05 and
    // 0x25 both read as CD-ROM and give enabled, 0x01 gives disabled.
    return (standard.deviceInfo[0] & 0x1F) == kCdRom ? TD::ATTR_VALUE_ZRCV_MODE_SUPPORTED_ENABLED
                                                     : TD::ATTR_VALUE_ZRCV_MODE_SUPPORTED_DISABLED;
}

// A device that answers as sequential access, or as a CD-ROM (a tape in its boot-recovery mode).
bool isTape(const _PASS_THROUGH_SPECIAL_INQUIRY& inquiry) {
    // The top bit is not part of the comparison: 0x81 becomes 1 and counts as sequential access,
    // just as 0x01 does.
    const unsigned char type = inquiry.deviceInformationResponse.bDeviceType & 0x7F;
    return type == kSequentialAccess || type == kCdRom;
}

// 0xFF is the byte that stands for an unknown box or bay; any other value is shown as a number, 0
// included.
Common::string orUnknown(unsigned char value, const char* unknown) {
    return value == 0xFF ? Common::string(unknown) : decimal(static_cast<unsigned int>(value));
}

// Whether the first controller of the anchor reports multi-path support.
bool multiPathSupported(const DevicePtr& anchor) {
    if (anchor.get() == nullptr) return false;
    Core::DeviceFinder finder(anchor);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    const DevicePtr controller = finder.find(Core::DeviceFinder::DOWN);
    // The attribute is looked for before its value is read. No controller, no attribute or any
    // value other than the true one all give false, and then no path list is published.
    return controller.get() != nullptr && controller->hasPrivateAttribute(AC::ATTR_NAME_MULTI_PATH_SUPPORTED) &&
           controller->getPrivateValueFor(AC::ATTR_NAME_MULTI_PATH_SUPPORTED).toString() ==
               AC::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE;
}

void publishPaths(Core::Device& tape, const _PHYSICAL_DRIVE_STATUS& status) {
    typedef Common::map<Common::string, Core::AttributeValue, Common::DefaultAllocator> PathEntry;
    typedef Common::list<Core::AttributeValue, Common::DefaultAllocator> PathList;
    // The two maps carry one bit per path, bit n for path n, while the active path is given as a
    // plain number.
    const unsigned char present = status.bRedundantPathPresentMap, failed = status.bRedundantPathFailureMap;
    const unsigned char active = status.bActivePathNumber, bay = status.bPhysicalBay;
    PathList paths;
    for (unsigned int n = 0; n < PathMembers::kPaths; ++n) {
        // A path is listed when either map names it, so a failed path that is no longer present
        // still shows. With present 0x01, failed 0x02 and active 0, path 0 is listed as OK and
        // active, path 1 as failed and inactive, and the others are skipped.
        if (((present | failed) & (1u << n)) == 0) continue;
        PathEntry entry;
        entry[TD::ATTR_NAME_PORT] = Core::AttributeValue(PathMembers::port(status, n));
        entry[TD::ATTR_NAME_BOX] = Core::AttributeValue(decimal(PathMembers::box(status, n)));
        entry[TD::ATTR_NAME_BAY] = Core::AttributeValue(decimal(static_cast<unsigned int>(bay)));
        entry[TD::ATTR_NAME_MULTI_DOMAIN_STATUS] =
            Core::AttributeValue((failed & (1u << n)) != 0 ? TD::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                                                           : TD::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK);
        entry[TD::ATTR_NAME_IS_PATH_ACTIVE] = Core::AttributeValue(active == n ? TD::ATTR_VALUE_IS_PATH_ACTIVE_TRUE
                                                                               : TD::ATTR_VALUE_IS_PATH_ACTIVE_FALSE);
        paths.push_back(Core::AttributeValue(entry));
    }
    // With no bit set in either map the attribute is left off altogether, not published as an
    // empty list.
    if (!paths.empty())
        Core::AttributePublisher::Publish(
            tape, Core::Attribute(TD::ATTR_NAME_MULTI_DOMAIN_PATHS, Core::AttributeValue(paths)), false);
}

void publishLocation(Core::Device& tape, const _PHYSICAL_DRIVE_STATUS& status, bool sas, const DevicePtr& anchor) {
    if (sas) {
        const Common::string port = wireText(status.sPhysicalPort);
        // Empty text, two question marks and two blanks all count as a port that is not known.
        publishText(tape, TD::ATTR_NAME_PORT,
                    port.empty() || port == "??" || port == "  " ? Common::string(TD::ATTR_VALUE_PORT_UNKNOWN) : port);
        publishText(tape, TD::ATTR_NAME_BOX, orUnknown(status.bPhysicalBox, TD::ATTR_VALUE_BOX_UNKNOWN));
        publishText(tape, TD::ATTR_NAME_BAY, orUnknown(status.bPhysicalBay, TD::ATTR_VALUE_BAY_UNKNOWN));
        // The per-path list needs a SAS controller and reported multi-path support; the summary in
        // publishMultiDomainStatus depends on neither.
        if (multiPathSupported(anchor)) publishPaths(tape, status);
    } else {
        publishText(tape, TD::ATTR_NAME_SCSI_BUS, decimal(static_cast<unsigned int>(status.bSCSIBus)));
        publishText(tape, TD::ATTR_NAME_SCSI_ID, decimal(static_cast<unsigned int>(status.bSCSIID)));
    }
}

// The names, serial number and boot-recovery mode the inquiry reports; a tape in that mode
// says so in its status.
void publishInquiry(Schema::TapeDrive& tape, const _PASS_THROUGH_SPECIAL_INQUIRY& reply) {
    const _SCSI_STANDARD_INQUIRY_DATA& standard = reply.standardInquiryResponse;
    const _SCSI_TESSAL_INQUIRY_DATA& makers = reply.tessalInquiryResponse;
    publishText(tape, TD::ATTR_NAME_PRODUCT_ID, wireText(standard.sProductID));
    publishText(tape, TD::ATTR_NAME_VENDOR_ID, wireText(standard.sVendorID));
    publishText(tape, TD::ATTR_NAME_REVISION_LEVEL, wireText(standard.sProductRevisionLevel));
    publishText(tape, TD::ATTR_NAME_TESSAL_PRODUCT_ID, wireText(makers.sProductID));
    publishText(tape, TD::ATTR_NAME_TESSAL_VENDOR_ID, wireText(makers.sVendorID));
    publishText(tape, TD::ATTR_NAME_TESSAL_REVISION_LEVEL, wireText(makers.sProductRevisionLevel));
    publishText(tape, TD::ATTR_NAME_SERIAL_NUMBER, wireText(reply.deviceInformationResponse.sSerialNumber));
    // Worked out once and used twice, so the mode and the status below cannot disagree. The status
    // compares the text with strcmp because mode is a plain character pointer, for which == would
    // compare addresses.
    const char* mode = bootRecoveryMode(reply);
    publishText(tape, TD::ATTR_NAME_ZRCV_MODE, mode);
    publishText(tape, TD::ATTR_NAME_STATUS,
                std::strcmp(mode, TD::ATTR_VALUE_ZRCV_MODE_SUPPORTED_ENABLED) == 0 ? TD::ATTR_VALUE_STATUS_OK_ZRCV_MODE
                                                                                   : TD::ATTR_VALUE_STATUS_OK);
}

// A tape with a redundant path shows whether any path has failed.
void publishMultiDomainStatus(Schema::TapeDrive& tape, const _PHYSICAL_DRIVE_STATUS& status) {
    const unsigned char present = status.bRedundantPathPresentMap, failed = status.bRedundantPathFailureMap;
    // Present 0x03 with failed 0 gives OK, present 0x03 with failed 0x02 gives a path failure, and
    // two empty maps publish nothing.
    if ((present | failed) != 0)
        Core::AttributePublisher::PublishAttribute(
            tape, Core::Attribute(TD::ATTR_NAME_MULTI_DOMAIN_STATUS,
                                  Core::AttributeValue(failed != 0 ? TD::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                                                                   : TD::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK)));
}

// What the tape drive's reads tell of it: its place and paths from its drive status, its names and
// state from the inquiry. A read that failed tells nothing and leaves the mark of what is not known;
// the mark of its place holds whether the controller places drives by box and bay (SAS).
void describe(Schema::TapeDrive& tape, const _PHYSICAL_DRIVE_STATUS* status,
              const _PASS_THROUGH_SPECIAL_INQUIRY* inquiry, bool sas, const DevicePtr& anchor) {
    // The two readings fail independently of each other: a tape with a status but no inquiry gets
    // its place and the inquiry mark, and the reverse gets its names and the place mark.
    if (status != nullptr)
        publishLocation(tape, *status, sas, anchor);
    else
        Core::PrivateAttributePublisher::PublishPrivateAttribute(
            tape, Core::PrivateAttribute(kTapeIdentifyFailed, Common::Any(sas)));
    if (inquiry != nullptr)
        publishInquiry(tape, *inquiry);
    else
        markRead(tape, kTapeInquiryFailed, false);
    if (status != nullptr) publishMultiDomainStatus(tape, *status);
}

}  // namespace

DiscoverTapeDrive::DiscoverTapeDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverTapeDrive::~DiscoverTapeDrive() {}

Core::OperationReturn DiscoverTapeDrive::visit(Schema::ArrayController& controller) {
    return discover(controller, controller);
}

Core::OperationReturn DiscoverTapeDrive::visit(Schema::DriveCage& cage) { return discover(cage, cage); }

Core::OperationReturn DiscoverTapeDrive::visit(Schema::StorageSystem& storageSystem) {
    return discover(storageSystem, storageSystem);
}

// Each visit passes the same object twice: as device it is the parent that tapes are published
// under, as bmic it is the target of the commands.
Core::OperationReturn DiscoverTapeDrive::discover(Core::Device& device, BMICDevice& bmic) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    // Returning here comes before any mark is cleared or tape published, so after a failed
    // identify the children stay as they were and the caller gets the failure.
    if (!DeviceCommandReturn::executeCommand(identify, bmic, result) || !result) return result;
    const _IDENTIFY_CONTROLLER& id = *identify.result().get();
    const bool sas = isSas(id);
    const PhysicalDriveMap cage = cagePositions(device, bmic, id);
    const bool isCage = isOfType(device, Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE);
    const NonDiskDriveMap nonDisk(bmic, identify.result());
    const DevicePtr anchor = storageSystemFinder(device.getDevicePtr());
    // The cast gives null when no anchor was found or when it is not a ConcreteBMICDevice; the
    // iterator is then built on a null handle.
    const ConcreteBMICDevice* unit = dynamic_cast<const ConcreteBMICDevice*>(anchor.get());
    TapeDriveIterator tapes(unit != nullptr ? unit->handle() : nullptr);
    const HandlesByIndex tapeHandles(tapes);
    const unsigned int offset = LayoutLimits::driveNumberOffset(sas);
    const IMHANDLE unitHandle = BoxReadings::unitOf(device);
    // This has to precede the loop, because describe sets the same marks on the tapes found below.
    for (const char* mark : {kTapeIdentifyFailed, kTapeInquiryFailed})
        unmarkChildren(device, TD::ATTR_VALUE_TYPE_TAPE_DRIVE, mark);
    for (unsigned int i = 0; i < nonDisk.size(); ++i) {
        // One test serves both kinds of parent. If position 5 is in the cage map, a visit to the
        // cage keeps it (true equals true) and a visit to the controller skips it (true against
        // false); a position outside the map goes the other way.
        if (!nonDisk.test(i) || cage.test(i) != isCage) continue;
        // Two numberings are in use: the inquiry and the handle lookup take the position plus the
        // offset, while the drive status and the tape object take the bare position. Were the
        // offset 8, position 2 would be addressed as 10 and still be published as 2.
        const unsigned short commandNumber = static_cast<unsigned short>(i + offset);
        const BoxReadings::ReadingPtr<_PASS_THROUGH_SPECIAL_INQUIRY> inquiry =
            BoxReadings::senseDevice<PassThroughSpecialInquiryTrait>(unitHandle, bmic, commandNumber);
        const IMHANDLE handle = tapeHandles(commandNumber);
        // An inquiry that failed says nothing of the device: one the library lists as a tape drive
        // is one, shown with what its other readings give.
        if (!inquiry->answered && handle == nullptr) continue;
        // An inquiry that answered outweighs the library's list: a device reporting another type
        // is skipped even when it has a handle, and a tape the list lacks is published with a null
        // one.
        if (inquiry->answered && !isTape(*inquiry->reply.get())) continue;
        Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
        // status holds something to use only when this returns true, which is why describe gets a
        // null pointer otherwise.
        const bool placed =
            Schema::PhysicalDrive::identifyPhysicalDrive(anchor, bmic, static_cast<unsigned short>(i), status);
        Schema::TapeDrive* tape = new Schema::TapeDrive(handle, static_cast<unsigned short>(i));
        // Ownership passes to child here; the raw pointer stays only for the calls that need the
        // TapeDrive type.
        const DevicePtr child(tape);
        describe(*tape, placed ? status.get() : nullptr, inquiry->answered ? inquiry->reply.get() : nullptr, sas,
                 anchor);
        // Published last, so the tape already carries its attributes and marks when it is handed
        // to the parent.
        publish(device, child);
    }
    // This is still the outcome of the identify command: failed readings of single positions show
    // as marks on their tapes and do not change it.
    return result;
}

Common::shared_ptr<Core::Filter> DiscoverTapeDrive::pFilterImpl() const {
    return makeVerdictFilter(notOnARemoteController);
}

}  // namespace Operations
