/*
 * Keeps what is known of one logical drive as attributes and turns numeric status and mode codes
 * into attribute values. The constructor stores type, number and host use through Receive; the
 * getters, the comparison and the key read them back from there. The library handle goes to the
 * ConcreteSCSIDevice base instead, where UpdateWith replaces it. The code translators are static
 * and touch no drive.
 */
#include "schema/logicaldrive.h"

#include "common/conversion.h"
#include "common/ctllist.h"
#include "schema/raid_levels.h"

namespace Schema {

namespace LD = Interface::StorageMod::LogicalDrive;

const unsigned short LogicalDrive::MAX_CYLINDERS = 0xFFFF;
// Both boundaries are 65535 cylinders of 255 heads: 65535 * 255 * 32 = 534765600 here, and
// 1052819775 with 63 sectors per track below. They must change together with MAX_CYLINDERS.
const unsigned long long LogicalDrive::MAX_BOOT_BOUNDARY_32 = 0x1FDFE020ULL;
const unsigned long long LogicalDrive::MAX_BOOT_BOUNDARY_63 = 0x3EC0C13FULL;
const unsigned long long LogicalDrive::MAX_LOGICAL_DRIVE_BOUNDARY = 0xFFFFFFFFULL;

LogicalDrive::LogicalDrive(const unsigned short& number, void* const& handle, const bool& inUseByOs,
                           const Common::string& accessName)
    : ConcreteSCSIDevice(handle) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    Receive(Core::Attribute(LD::ATTR_NAME_DRIVE_NUMBER, Conversion::toString(number)));
    Receive(Core::Attribute(LD::ATTR_NAME_DRIVE_IN_USE_BY_OS, inUseByOs ? LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE
                                                                        : LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_FALSE));
    if (!accessName.empty()) Receive(Core::Attribute(LD::ATTR_NAME_DRIVE_ACCESS_NAME, accessName));
}

// The direct bases are named because one left out would be default-constructed, not copied; the
// class adds no data members of its own.
LogicalDrive::LogicalDrive(const LogicalDrive& other)
    : KindBase(other), BMICForwardDevice(other), ConcreteSCSIDevice(other) {}

LogicalDrive::~LogicalDrive() {}

// Type and number alone decide: handle, state and controller are not compared, so drives numbered
// 0 under two controllers compare equal.
bool LogicalDrive::operator==(const Core::Device& other) const {
    return other.getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) == LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE &&
           other.getValueFor(LD::ATTR_NAME_DRIVE_NUMBER) == getValueFor(LD::ATTR_NAME_DRIVE_NUMBER);
}

// Takes over the handle and no attributes. A reading that is no LogicalDrive, or an empty pointer,
// fails the cast and leaves the handle as it was.
void LogicalDrive::UpdateWith(DevicePtr other) {
    // The library handle is this reading's: none when the library's listing left the drive out.
    const LogicalDrive* fresh = dynamic_cast<const LogicalDrive*>(other.get());
    if (fresh != nullptr) ConcreteSCSIDevice::UpdateHandle(fresh->ConcreteSCSIDevice::handle());
}

unsigned short LogicalDrive::logicalDriveNumber() const {
    unsigned int number = 0;
    Conversion::toNumber(number, getValueFor(LD::ATTR_NAME_DRIVE_NUMBER));
    return static_cast<unsigned short>(number);
}

// A missing attribute counts as not in use here, while inUseByHost in the deletion code takes it
// as in use; the two are not interchangeable.
bool LogicalDrive::isLogicalDriveInUse() const {
    return hasAttribute(LD::ATTR_NAME_DRIVE_IN_USE_BY_OS) &&
           getValueFor(LD::ATTR_NAME_DRIVE_IN_USE_BY_OS) == LD::ATTR_VALUE_DRIVE_IN_USE_BY_OS_TRUE;
}

// Copies the states held so far, appends the new one and hands the whole list back to Receive. The
// first call starts from an empty list; a state added twice is listed twice.
void LogicalDrive::AddState(const Common::string& state) {
    typedef Common::list<Core::AttributeValue, Common::DefaultAllocator> StateList;
    StateList states;
    if (hasAttribute(LD::ATTR_NAME_STATE)) states = getPublicValueFor(LD::ATTR_NAME_STATE);
    states.push_back(Core::AttributeValue(state));
    Receive(Core::Attribute(LD::ATTR_NAME_STATE, Core::AttributeValue(states)));
}

Common::string LogicalDrive::dataDistributionMode(const unsigned char& code) {
    switch (code) {
        case 0:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_OS_MAPPING;
        case 1:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DIRECT_MAPPING;
        case 2:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_BLOCK_INTERLEAVE_MAPPING;
        case 3:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_BLOCK_INTERLEAVE_MAPPING;
        case 4:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_BLOCK_INTERLEAVE_MAPPING;
        case 5:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_MULTI_BLOCK_INTERLEAVE_MAPPING;
        case 6:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MIXED_DRIVE_CAPACITY_MAPPING;
        case 7:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_MULTIPLE_PARITY_GROUP_MAPPING;
        // The codes are not contiguous: 8 and 9 fall to the unknown value.
        case 10:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_DUAL_PARITY_GROUP_INTERLEAVE_MAPPING;
        default:
            return LD::ATTR_VALUE_DATA_DISTRIBUTION_MODE_UNKNOWN;
    }
}

Common::string LogicalDrive::expandFailureReason(const unsigned char& code) {
    switch (code) {
        case 0:
            return LD::ATTR_VALUE_EXPAND_FAILURE_REASON_SUCCESS;
        case 0x81:
            return LD::ATTR_VALUE_EXPAND_FAILURE_REASON_CACHE_BOARD_MISSING;
        case 0x82:
            return LD::ATTR_VALUE_EXPAND_FAILURE_REASON_PROGRESS_DATA_INVALID;
        case 0x83:
            return LD::ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_ERROR;
        case 0x84:
            return LD::ATTR_VALUE_EXPAND_FAILURE_REASON_SET_CONFIG_ISSUED;
        case 0x85:
            return LD::ATTR_VALUE_EXPAND_FAILURE_REASON_FATAL_CACHE_ERROR;
        default:
            return LD::ATTR_VALUE_EXPAND_FAILURE_REASON_ANY;
    }
}

Common::string LogicalDrive::faultTolerance(const unsigned char& mode, const unsigned char& distribution,
                                            const unsigned short& drivesForFaultTolerance) {
    // A null level means nothing matched the three values; the caller then gets an empty string.
    const RaidLevel* level = raidLevelOfRecord(mode, distribution, drivesForFaultTolerance);
    return level != nullptr ? Common::string(level->name) : Common::string("");
}

Common::string LogicalDrive::transformationCapabilityStatus(const unsigned char& code) {
    switch (code) {
        case 1:
            return LD::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_NOT_CONFIGURED;
        case 2:
            return LD::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_DRIVE_FAILED;
        case 3:
            return LD::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_NO_RESERVED_SECTORS;
        // Code 0 and every code above 3 read as OK; a further code needs its own case to show as
        // anything else.
        default:
            return LD::ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_OK;
    }
}

Common::string LogicalDrive::volumeStatus(const Common::copy_ptr<_LOGICAL_DRIVE_STATUS>& status) {
    // The status byte is the index, so the order is fixed: 5 gives the recovering text, 10 the
    // expanding one.
    static const char* const byUnitStatus[] = {
        LD::ATTR_VALUE_STATUS_OK,
        LD::ATTR_VALUE_STATUS_FAILED,
        LD::ATTR_VALUE_STATUS_NOT_CONFIGURED,
        LD::ATTR_VALUE_STATUS_INTERIM_RECOVERY,
        LD::ATTR_VALUE_STATUS_READY_FOR_RECOVERY,
        LD::ATTR_VALUE_STATUS_RECOVERING,
        LD::ATTR_VALUE_STATUS_WRONG_DRIVE_REPLACED,
        LD::ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
        LD::ATTR_VALUE_STATUS_HARDWARE_IS_OVERHEATING,
        LD::ATTR_VALUE_STATUS_HARDWARE_HAS_OVERHEATED,
        LD::ATTR_VALUE_STATUS_EXPANDING,
        LD::ATTR_VALUE_STATUS_NOT_YET_AVAILABLE,
        LD::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION,
        LD::ATTR_VALUE_STATUS_DISABLED_FROM_SCSI_ID_CONFLICT,
        LD::ATTR_VALUE_STATUS_EJECTED,
        LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS,
    };
    const unsigned char unitStatus = status->bUnitStatus;
    const unsigned char unitFlags = status->bUnitFlags;
    // Keeps the index inside the 16 entries: a status of 16 or more gives an empty string.
    if (unitStatus >= sizeof(byUnitStatus) / sizeof(byUnitStatus[0])) return Common::string("");
    // The 0x80 flag matters only with status 0. A drive in interim recovery, status 3, keeps that
    // text even with the flag set.
    if (unitStatus == 0 && (unitFlags & 0x80) != 0) return LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS;
    return byUnitStatus[unitStatus];
}

// The anchor's key comes first because the drive number alone does not tell apart drives of
// different controllers.
Common::string LogicalDrive::toStringImpl() const {
    return joinedKey({anchorKeyOf(*this), ",LD:", getValueFor(LD::ATTR_NAME_DRIVE_NUMBER)});
}

Core::OperationReturn LogicalDrive::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorLogicalDrive>(*this, visitor);
}

}  // namespace Schema
