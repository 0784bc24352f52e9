/*
 * Reads one physical drive through its controller and turns the binary status record into
 * published attributes. The visit first drops the erase attributes, asks the unit above the drive
 * to identify it, and then takes one of two routes. An identified drive gets interface, location,
 * status, identity and the extras of its device type from the record. One that did not answer gets
 * a failed status and, on SAS, the place its cage tells. The MNP counters come from a separate
 * command that is tried on both routes, and keepRebuilding runs on both once the status is
 * published.
 */
#include "storage/readphysicaldriveinfo.h"

#include <cstring>

#include "commands/commandtraits.h"
#include "commands/mnpcommands.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/drive_map_bindings.h"
#include "commands/sensecontrollercommand.h"
#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "core/kelmmod.h"
#include "operations/filters/controller_feature_filters.h"
#include "schema/drivecage.h"
#include "schema/physicaldrive.h"
#include "schema/storageenclosure.h"
#include "storage/discovery_support.h"
#include "storage/drive_reading.h"
#include "storage/finders/controller_finders.h"
#include "storage/path_members.h"
#include "storage/reader_publishing.h"
#include "storage/wire_text.h"

namespace Operations {

namespace {

namespace PD = Interface::StorageMod::PhysicalDrive;
namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;
using namespace ReaderPublishing;
using DriveReading::EraseWord;

// A box or bay byte with this value is published as unknown instead of as the number 255.
constexpr uint8_t kNoBoxOrBay = 0xFF;
constexpr unsigned int kWwidBytes = 8;
// The device types that bDeviceType is compared with. Parallel is 0, so a zero-filled record looks
// like a parallel drive; the type may only be trusted to choose a branch once the drive has been
// identified.
constexpr uint8_t kParallel = 0;
constexpr uint8_t kSata = 1;
constexpr uint8_t kSas = 2;

// Parallel SCSI transfer, by the code built from the drive's flag bits.
struct TransferRow {
    // A six-bit sum that ReadParallelPhysicalDriveInfo builds: 1 for wide, 2 for synchronous, then
    // 4, 8, 16 and 32 for the ultra generations.
    unsigned int code;
    const char* rate;
    const char* mode;
};

// Even codes are narrow and odd codes wide, and each wide row has twice the rate of the narrow row
// before it. A generation needs its own bit and all the lower generation bits, so codes such as 4
// or 12 have no row and match nothing. Codes must stay distinct, because the lookup does not stop
// at the first match.
const TransferRow kTransfers[] = {
    {0, PD::ATTR_VALUE_TRANSFER_RATE_5_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ASYNC_NARROW},
    {1, PD::ATTR_VALUE_TRANSFER_RATE_10_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ASYNC_WIDE},
    {2, PD::ATTR_VALUE_TRANSFER_RATE_10_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_SYNC_NARROW},
    {3, PD::ATTR_VALUE_TRANSFER_RATE_20_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_SYNC_WIDE},
    {6, PD::ATTR_VALUE_TRANSFER_RATE_20_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ULTRA_NARROW},
    {7, PD::ATTR_VALUE_TRANSFER_RATE_40_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ULTRA_WIDE},
    {14, PD::ATTR_VALUE_TRANSFER_RATE_40_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ULTRA_2_NARROW},
    {15, PD::ATTR_VALUE_TRANSFER_RATE_80_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ULTRA_2_WIDE},
    {30, PD::ATTR_VALUE_TRANSFER_RATE_80_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ULTRA_3_NARROW},
    {31, PD::ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ULTRA_3_WIDE},
    {62, PD::ATTR_VALUE_TRANSFER_RATE_160_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ULTRA_320_NARROW},
    {63, PD::ATTR_VALUE_TRANSFER_RATE_320_MB_PER_SEC, PD::ATTR_VALUE_TRANSFER_MODE_ULTRA_320_WIDE},
};

// One MNP counter: its attribute and the member of the statistics record it is read from.
struct CounterRow {
    const char* name;
    // Points at the shared layout entry, whose offset and size are what counter() uses to find and
    // read the value.
    const ControllerStructures::MemberLayout* member;
};

// Since kCounters is constexpr, this lookup by member name runs while compiling, and the entry it
// points at must have static storage. A name that yields no constant stops the build rather than
// giving a wrong offset at run time.
constexpr const ControllerStructures::MemberLayout* statistic(const char* member) {
    return &ControllerStructures::memberOf<_SENSE_MNP_STATISTICS>(member);
}

// In publishing order, after the service hours.
constexpr CounterRow kCounters[] = {
    {PD::ATTR_NAME_MNP_SECTORS_READ, statistic("qwSectorsRead")},
    {PD::ATTR_NAME_MNP_SECTORS_WRITTEN, statistic("qwSectorsWritten")},
    {PD::ATTR_NAME_MNP_HARD_READ_ERRORS, statistic("dwReadErrorsHard")},
    {PD::ATTR_NAME_MNP_RETRY_RECOVERED_READ_ERRORS, statistic("dwReadErrorsRetryRecovered")},
    {PD::ATTR_NAME_MNP_ECC_RECOVERED_READ_ERRORS, statistic("qwReadErrorsECCCorrected")},
    {PD::ATTR_NAME_MNP_HARD_WRITE_ERRORS, statistic("dwWriteErrorsHard")},
    {PD::ATTR_NAME_MNP_RETRY_RECOVERED_WRITE_ERRORS, statistic("dwWriteErrorsRetryRecovered")},
    {PD::ATTR_NAME_MNP_SEEK_COUNT, statistic("qwSeekCount")},
    {PD::ATTR_NAME_MNP_SEEK_ERRORS, statistic("qwSeekErrors")},
    {PD::ATTR_NAME_MNP_HOT_PLUG_COUNT, statistic("dwHotPlugCount")},
    {PD::ATTR_NAME_MNP_FAILED_READ_RECOVERS, statistic("wRecoversFailedRead")},
    {PD::ATTR_NAME_MNP_SCSI_BUS_FAULTS, statistic("dwBusFaults")},
    {PD::ATTR_NAME_MNP_DRQ_TIME_OUTS, statistic("wDRQTimeOuts")},
    {PD::ATTR_NAME_MNP_OTHER_TIME_OUTS, statistic("wOtherTimeOuts")},
    {PD::ATTR_NAME_MNP_SPIN_UP_ERRORS, statistic("wSpinRetries")},
    {PD::ATTR_NAME_MNP_FORMAT_ERRORS, statistic("wFormatErrors")},
    {PD::ATTR_NAME_MNP_NOT_READY_ERRORS, statistic("dwNotReadyFailures")},
    {PD::ATTR_NAME_MNP_FAILED_WRITE_RECOVERS, statistic("wRecoversFailedWrite")},
    {PD::ATTR_NAME_MNP_ABORTED_COMMANDS, statistic("wAbortedCommandFailures")},
    {PD::ATTR_NAME_MNP_HARDWARE_ERRORS, statistic("wHardwareErrors")},
    {PD::ATTR_NAME_MNP_MEDIA_FAILURES, statistic("wMediaFailures")},
    {PD::ATTR_NAME_MNP_BAD_TARGET_ERRORS, statistic("wBadTargetCount")},
};
constexpr unsigned char kStatisticsSelector = 2;

// Copies the bytes out instead of casting the pointer, because a member at an arbitrary offset
// need not be aligned for T. Nothing checks the bounds: offset plus the size of T must lie within
// the record.
template <class T>
T numberAt(const unsigned char* record, unsigned int offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

// The counter's text, or empty when the controller reports it as not available.
template <class T>
Common::string counterText(const unsigned char* record, unsigned int offset) {
    // The width of T decides which value means not available. A two-byte counter of 0xFFFF gives
    // empty text and 0xFFFE gives 65534, while 65535 in a four-byte counter is an ordinary count.
    const T value = numberAt<T>(record, offset);
    return isMaxValue(value) ? Common::string() : decimal(value);
}

// Picks the integer type from the member's size in the layout, so the table needs no type of its
// own. Any size other than 2 or 4 is read as eight bytes; a new row must therefore name an
// unsigned member of 2, 4 or 8 bytes, or neighbouring bytes would end up in the number.
Common::string counter(const unsigned char* record, const CounterRow& row) {
    switch (row.member->size) {
        case 2:
            return counterText<unsigned short>(record, row.member->offset);
        case 4:
            return counterText<unsigned int>(record, row.member->offset);
        default:
            return counterText<unsigned long long>(record, row.member->offset);
    }
}

// A drive without the private attribute counts as not transient. The attribute has to be in place
// before publishStatus asks, or the drive falls through to the later status tests.
bool isTransientDataDrive(const Schema::PhysicalDrive& drive) {
    return drive.hasPrivateAttribute(PD::ATTR_NAME_TRANSIENT_DATA_DRIVE) &&
           drive.getPrivateValueFor(PD::ATTR_NAME_TRANSIENT_DATA_DRIVE).toString() ==
               PD::ATTR_VALUE_TRANSIENT_DATA_DRIVE_TRUE;
}

// Answers false when no array controller is found from the unit, when the controller lacks the
// attribute, or when it holds another value than true.
bool multiPathController(const Common::shared_ptr<Core::Device>& unit) {
    Common::shared_ptr<Core::Device> controller = arrayControllerFinder(unit);
    return controller.get() != 0 && controller->hasPrivateAttribute(AC::ATTR_NAME_MULTI_PATH_SUPPORTED) &&
           controller->getPrivateValueFor(AC::ATTR_NAME_MULTI_PATH_SUPPORTED).toString() ==
               AC::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE;
}

// One entry per path that exists or has failed.
Core::AttributeValue pathList(const _PHYSICAL_DRIVE_STATUS& record) {
    // The two maps are joined so that a failed path is listed even when its present bit is clear.
    // With present 0x01 and failure 0x02 the result is 0x03: path 0 is listed as OK and path 1 as
    // a path failure.
    const uint8_t paths = static_cast<uint8_t>(record.bRedundantPathPresentMap | record.bRedundantPathFailureMap);
    Common::list<Core::AttributeValue> list;
    for (unsigned int i = 0; i < PathMembers::kPaths; ++i) {
        if ((paths & (1u << i)) == 0) continue;
        Common::map<Common::string, Core::AttributeValue> path;
        path[PD::ATTR_NAME_PORT] = Core::AttributeValue(PathMembers::port(record, i));
        path[PD::ATTR_NAME_BOX] = Core::AttributeValue(decimal(PathMembers::box(record, i)));
        // The bay is taken from the one drive-wide field and is the same in every entry; port and
        // box are looked up for each path.
        path[PD::ATTR_NAME_BAY] = Core::AttributeValue(decimal(static_cast<unsigned int>(record.bPhysicalBay)));
        path[PD::ATTR_NAME_MULTI_DOMAIN_STATUS] = Core::AttributeValue(
            flag((record.bRedundantPathFailureMap & (1u << i)) != 0, PD::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE,
                 PD::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK));
        // The active path number counts from zero like the bit positions in the maps, so at most
        // one entry is marked active.
        path[PD::ATTR_NAME_IS_PATH_ACTIVE] = Core::AttributeValue(flag(
            record.bActivePathNumber == i, PD::ATTR_VALUE_IS_PATH_ACTIVE_TRUE, PD::ATTR_VALUE_IS_PATH_ACTIVE_FALSE));
        list.push_back(Core::AttributeValue(path));
    }
    return Core::AttributeValue(list);
}

// A port the controller reports as "??" is not known; an empty one is none.
void publishPort(Schema::PhysicalDrive& drive, const Common::string& port) {
    // Blank ports return without touching the attribute, so a port published earlier stays as it
    // was.
    if (!port.empty() && port != "  ")
        publishText(drive, PD::ATTR_NAME_PORT, port == "??" ? Common::string(PD::ATTR_VALUE_PORT_UNKNOWN) : port);
}

// Where the drive sits: SAS port, box and bay, or SCSI bus and target.
void publishLocation(Schema::PhysicalDrive& drive, const _PHYSICAL_DRIVE_STATUS& record,
                     const Common::shared_ptr<Core::Device>& unit, bool sas) {
    // The unit can be a controller instead of a storage system, so its type has to be looked at.
    // Without a unit the answer is false.
    const bool inStorageSystem = unit.get() != 0 && unit->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) ==
                                                        SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
    if (sas) publishPort(drive, wireText(record.sPhysicalPort));
    // Three outcomes follow from the two conditions. A SAS drive gets port, box and bay; a
    // parallel drive in a storage system gets box and bay as well as bus and target; any other
    // parallel drive gets bus and target only.
    if (sas || inStorageSystem) {
        const uint8_t box = record.bPhysicalBox, bay = record.bPhysicalBay;
        publishText(
            drive, PD::ATTR_NAME_BOX,
            box == kNoBoxOrBay ? Common::string(PD::ATTR_VALUE_BOX_UNKNOWN) : decimal(static_cast<unsigned>(box)));
        publishText(
            drive, PD::ATTR_NAME_BAY,
            bay == kNoBoxOrBay ? Common::string(PD::ATTR_VALUE_BAY_UNKNOWN) : decimal(static_cast<unsigned>(bay)));
        // The path list sits inside the box and bay branch, so a drive that has neither gets no
        // list even on a controller with multi-path support.
        if (multiPathController(unit)) publishValue(drive, PD::ATTR_NAME_MULTI_DOMAIN_PATHS, pathList(record));
    }
    if (!sas) {
        publishText(drive, PD::ATTR_NAME_SCSI_BUS, decimal(record.bSCSIBus));
        publishText(drive, PD::ATTR_NAME_SCSI_ID, decimal(record.bSCSIID));
    }
}

// A drive that did not answer is placed as far as the SAS cage that holds it tells: by the cage's
// port and the box of the cage's enclosure. Its bay is not known. Only a cage can tell: discovery
// hangs a drive under a cage, a controller or a storage system, and neither of the other two has a
// port, nor anything above it a box.
void publishCagePlace(Schema::PhysicalDrive& drive) {
    // An absent parent leaves this pointer null, the cast below then also gives null, and the
    // function returns with the old place untouched. It must stay in scope while the raw cage
    // pointer borrowed from it is used.
    const Common::shared_ptr<Core::Device> holder =
        drive.hasParent() ? drive.pParent() : Common::shared_ptr<Core::Device>();
    const Schema::DriveCage* cage = dynamic_cast<const Schema::DriveCage*>(holder.get());
    if (cage == nullptr) return;
    publishPort(drive, cage->getValueFor(Interface::StorageMod::DriveCage::ATTR_NAME_PORT));
    // A cage with no enclosure directly above it still gives its port; only the box is left out.
    const Common::shared_ptr<Core::Device> above =
        cage->hasParent() ? cage->pParent() : Common::shared_ptr<Core::Device>();
    const Schema::StorageEnclosure* enclosure = dynamic_cast<const Schema::StorageEnclosure*>(above.get());
    if (enclosure != nullptr)
        publishText(drive, PD::ATTR_NAME_BOX,
                    enclosure->getValueFor(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX));
}

// The drive's status while the controller holds an erase state for it.
void publishEraseStatus(Schema::PhysicalDrive& drive) {
    BMICDevice& bmic = drive;
    SenseControllerCommand<SenseDriveEraseProgressTrait> erase(0, 0);
    // Which of its erase states the drive is in only the record tells: without it, no status.
    if (!erase(bmic)) {
        revokeAttribute(drive, PD::ATTR_NAME_STATUS);
        return;
    }
    // The reply holds erase words for more than this drive, and the physical drive number, the
    // same one used to identify the drive, selects its own.
    const EraseWord word(*PhysicalDriveEraseWords(bmic, erase.result())[drive.physicalDriveNumber()]);
    // Indexed directly by the erase state, so the state must be 0 to 7 and the order of the
    // entries matters. State 1 is queued, 3 completed, 4 failed and 5 aborted; 0, 2, 6 and 7 all
    // show as in progress.
    static const char* const kStatuses[] = {
        PD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, PD::ATTR_VALUE_STATUS_QUEUED_FOR_ERASE,
        PD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, PD::ATTR_VALUE_STATUS_ERASE_COMPLETED,
        PD::ATTR_VALUE_STATUS_ERASE_FAILED,      PD::ATTR_VALUE_STATUS_ERASE_ABORTED,
        PD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS, PD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
    };
    publishText(drive, PD::ATTR_NAME_STATUS, kStatuses[word.state()]);
    publishText(drive, PD::ATTR_NAME_ERASE_STATUS, word.eraseStatus());
    // Pattern and percentage are given only for a running erase. In other states they stay absent,
    // because visit revoked them before the status was read.
    if (!word.inProgress()) return;
    publishText(drive, PD::ATTR_NAME_ERASE_PATTERN, word.erasePattern());
    publishValue(drive, PD::ATTR_NAME_ERASE_PERCENT_COMPLETE, Core::AttributeValue(word.percentComplete()));
}

// The order of the tests is the order of precedence: the first that matches decides. A drive whose
// lowest device flag is clear is failed whatever else is set, and a predictive failure shows only
// when none of the earlier conditions holds.
void publishStatus(Schema::PhysicalDrive& drive, const _PHYSICAL_DRIVE_STATUS& record) {
    const char* status = PD::ATTR_VALUE_STATUS_OK;
    const uint8_t more = record.bMoreDeviceFlags;
    const uint16_t extra = record.wExtraDeviceFlags;
    if ((record.bDeviceFlags & 0x01) == 0) {
        status = PD::ATTR_VALUE_STATUS_FAILED;
    } else if (record.bGBXSupport != 0) {
        status = PD::ATTR_VALUE_STATUS_NOT_SUPPORTED;
    } else if (isTransientDataDrive(drive)) {
        status = PD::ATTR_VALUE_STATUS_TRANSIENT_DATA_DRIVE;
    } else if ((extra & 0x0010) != 0) {
        publishEraseStatus(drive);
        // The erase branch has already published or revoked the status; going on would write OK
        // over it.
        return;
    } else if ((more & 0x05) == 0x05 && (more & 0x0A) != 0) {
        // Bits 0 and 2 must both be set, together with at least one of bits 1 and 3. So 0x07 and
        // 0x0D lead here, while 0x05 and 0x0B leave the status OK.
        status = PD::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE;
    }
    publishText(drive, PD::ATTR_NAME_STATUS, status);
}

// What the drive is: its size, model, serial number, world-wide identifier, firmware and stamp,
// and on SAS controllers its phys.
void publishIdentity(Schema::PhysicalDrive& drive, const _PHYSICAL_DRIVE_STATUS& record, bool sas) {
    publishText(drive, PD::ATTR_NAME_TOTAL_BLOCKS, decimal(static_cast<uint32_t>(record.dwTotalBlocks)));
    publishText(drive, PD::ATTR_NAME_RIS_BLOCKS, decimal(static_cast<uint32_t>(record.dwReservedBlocks)));
    publishText(drive, PD::ATTR_NAME_BLOCK_SIZE, decimal(static_cast<uint16_t>(record.wBlockSize)));
    publishText(drive, PD::ATTR_NAME_DRIVE_MODEL, wireText(record.sDriveModel));
    publishText(drive, PD::ATTR_NAME_SERIAL_NUMBER, wireText(record.sDriveSerialNumber));
    // The identifier is binary and may contain zero bytes, so it is written as hex from a fixed
    // length and not read as text like the model and serial number.
    publishText(drive, PD::ATTR_NAME_WWID, hexBytes(record.bWWID, kWwidBytes));
    publishText(drive, PD::ATTR_NAME_FIRMWARE_REVISION, wireText(record.sDriveFirmwareRevision));
    publishText(drive, PD::ATTR_NAME_STAMPED,
                flag(record.bTessalDriveStamped != 0, PD::ATTR_VALUE_STAMPED_YES, PD::ATTR_VALUE_STAMPED_NO));
    if (sas) publishText(drive, PD::ATTR_NAME_PHY_COUNT, decimal(static_cast<uint16_t>(record.wPHYCount)));
}

// The speed of a spinning parallel or SAS drive, rounded to the nearest hundred, halves upward.
void publishRotationalSpeed(Schema::PhysicalDrive& drive, const _PHYSICAL_DRIVE_STATUS& record) {
    // Integer division does the rounding: 7150 becomes 7200 / 100 * 100 = 7200, and 10049 becomes
    // 10099 / 100 * 100 = 10000. A speed of zero publishes nothing.
    const uint32_t rpm = record.dwRPM;
    const uint8_t type = record.bDeviceType;
    if (rpm != 0 && (type == kParallel || type == kSas))
        publishText(drive, PD::ATTR_NAME_ROTATIONAL_SPEED, decimal((rpm + 50) / 100 * 100));
}

// Whether a SATA drive can queue commands natively and, when it can, whether it does.
void publishNcq(Schema::PhysicalDrive& drive, const _PHYSICAL_DRIVE_STATUS& record) {
    // Bit 0x40 says the drive can queue and 0x80 that it does. A value of 0xC0 gives capable and
    // enabled, 0x40 capable but not enabled; with 0x80 alone the drive is not capable and the
    // enabled attribute is not published.
    const uint8_t flags = record.bEvenMoreDeviceFlags;
    const bool capable = (flags & 0x40) != 0;
    publishAlways(drive, PD::ATTR_NAME_NCQ_CAPABLE,
                  flag(capable, PD::ATTR_VALUE_NCQ_CAPABLE_TRUE, PD::ATTR_VALUE_NCQ_CAPABLE_FALSE));
    if (capable)
        publishAlways(drive, PD::ATTR_NAME_NCQ_ENABLED,
                      flag((flags & 0x80) != 0, PD::ATTR_VALUE_NCQ_ENABLED_TRUE, PD::ATTR_VALUE_NCQ_ENABLED_FALSE));
}

}  // namespace

ReadPhysicalDriveInfo::ReadPhysicalDriveInfo() : NamedOperation(TYPE_MODIFIER_ALL) {}

ReadPhysicalDriveInfo::~ReadPhysicalDriveInfo() {}

Core::OperationReturn ReadPhysicalDriveInfo::visit(Schema::PhysicalDrive& drive) {
    // These three are published only for a drive in an erase state, so they are dropped before
    // anything else. Otherwise the figures of an earlier erase would remain on a drive that has
    // since left that state or stopped answering.
    revokeAttribute(drive, PD::ATTR_NAME_ERASE_STATUS);
    revokeAttribute(drive, PD::ATTR_NAME_ERASE_PATTERN);
    revokeAttribute(drive, PD::ATTR_NAME_ERASE_PERCENT_COMPLETE);
    Common::shared_ptr<Core::Device> unit = storageSystemFinder(drive.pParent());
    Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
    BMICDevice& bmic = drive;
    const bool identified =
        Schema::PhysicalDrive::identifyPhysicalDrive(unit, bmic, drive.physicalDriveNumber(), status);
    DiscoverySupport::markDrivesRead(drive, DiscoverySupport::kDriveIdentifyFailed, identified);
    // Fields of the record are read only where the drive was identified: the location branch tests
    // for it, and the failure path returns before the rest.
    const _PHYSICAL_DRIVE_STATUS& record = *status.get();
    const bool sas = FilterSASControllerFeatures().apply(unit);
    // A drive that did not answer keeps the interface and place it had: a zero-filled record
    // would put every failed drive on one parallel address.
    if (identified) {
        publishText(drive, PD::ATTR_NAME_INTERFACE, Schema::PhysicalDrive::interfaceType(record.bDeviceType));
        publishLocation(drive, record, unit, sas);
    } else if (sas) {
        publishCagePlace(drive);
    }
    // Tried even for a drive that was not identified, so its counters are either read anew or
    // revoked and never left over from an earlier visit.
    ReadMNPInfo(unit, drive);
    if (!identified) {
        // The failure is shown here and not in the return value, which is success on both routes;
        // a caller has to look at the drive's status.
        publishText(drive, PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_FAILED);
        DriveReading::keepRebuilding(drive);
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    }
    publishStatus(drive, record);
    // Has to follow publishStatus, which writes the status attribute anew; the failure path keeps
    // the same order.
    DriveReading::keepRebuilding(drive);
    publishIdentity(drive, record, sas);
    publishRotationalSpeed(drive, record);
    // The extras depend on the device type: parallel drives get transfer rate and mode, SATA
    // drives get queuing, and SAS drives get neither.
    if (record.bDeviceType == kParallel) ReadParallelPhysicalDriveInfo(drive, status);
    if (record.bDeviceType == kSata) publishNcq(drive, record);
    // This is the summary over all paths: a single failure bit makes the whole drive a path
    // failure, while pathList tells which path it is. With no path present nothing is published
    // here.
    if (record.bRedundantPathPresentMap != 0)
        publishAlways(drive, PD::ATTR_NAME_MULTI_DOMAIN_STATUS,
                      flag(record.bRedundantPathFailureMap != 0, PD::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE,
                           PD::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK));
    return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

void ReadPhysicalDriveInfo::ReadParallelPhysicalDriveInfo(Schema::PhysicalDrive& drive,
                                                          const Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status) {
    // The second byte is bYetMoreDeviceFlags, not the bMoreDeviceFlags that publishStatus tests.
    // As an example, bDeviceFlags with 0x04, 0x08, 0x40 and 0x80 set gives 1 + 2 + 4 + 8 = 15,
    // ultra 2 wide at 80 MB per second; adding 0x01 in the second byte gives 31, ultra 3 wide at
    // 160.
    const uint8_t flags = status->bDeviceFlags, moreFlags = status->bYetMoreDeviceFlags;
    unsigned int code = 0;
    if (flags & 0x04) code |= 1;  // wide
    if (flags & 0x08) code |= 2;  // synchronous
    if (flags & 0x40) code |= 4;  // the ultra generations, each above the one before
    if (flags & 0x80) code |= 8;
    if (moreFlags & 0x01) code |= 16;
    if (moreFlags & 0x08) code |= 32;
    // At most one row matches, as the codes are distinct. A combination without a row publishes
    // nothing and leaves both attributes as they were.
    for (const TransferRow& row : kTransfers) {
        if (row.code != code) continue;
        publishText(drive, PD::ATTR_NAME_TRANSFER_RATE, row.rate);
        publishText(drive, PD::ATTR_NAME_TRANSFER_MODE, row.mode);
    }
}

void ReadPhysicalDriveInfo::ReadMNPInfo(Common::shared_ptr<Core::Device> unit, Schema::PhysicalDrive& drive) {
    // The statistics command may number drives differently from the identify command, so a bias
    // that depends on the unit is added. The sum is narrowed to 16 bits and must fit.
    const unsigned short number =
        static_cast<unsigned short>(drive.physicalDriveNumber() + DriveReading::driveNumberBias(unit));
    SenseMNPStatistics statistics(number, 0, kStatisticsSelector);
    BMICDevice& bmic = drive;
    if (!statistics(bmic)) {
        // The counters of an earlier reading are not this reading's.
        revokeAttribute(drive, PD::ATTR_NAME_MNP_SERVICE_HOURS);
        for (const CounterRow& row : kCounters) revokeAttribute(drive, row.name);
        return;
    }
    // Seen as plain bytes because the table describes each counter by offset and size, which lets
    // one loop read members of different widths.
    const unsigned char* record = reinterpret_cast<const unsigned char*>(statistics.result().get());
    const unsigned int minutes = statistics.result()->dwReferenceTime;
    // The reference time is divided down from minutes to whole hours and the rest is dropped: 119
    // minutes are published as 1.
    publishText(drive, PD::ATTR_NAME_MNP_SERVICE_HOURS, decimal(minutes / 60));
    // A counter that is not available still goes through publishText, with empty text in place of
    // a number.
    for (const CounterRow& row : kCounters) publishText(drive, row.name, counter(record, row));
}

}  // namespace Operations
