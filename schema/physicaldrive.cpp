/*
 * Represents a physical drive by its number and turns the raw code bytes of drive records into the
 * storage module's texts. The constructor publishes type, number and role as attributes; equality
 * compares the stored number, while the key reads the number back from its attribute, so the two
 * depend on different copies. The code translations are static and touch no drive, so they can be
 * called before a drive object exists. Each of them has a fallback text, so an unexpected code
 * still gives an answer.
 */
#include "schema/physicaldrive.h"

#include "common/conversion.h"

namespace Schema {

namespace PD = Interface::StorageMod::PhysicalDrive;

// The handle goes straight to the SCSI base; only the number is kept here. The number never
// changes afterwards, which lets equality rely on it through later updates.
PhysicalDrive::PhysicalDrive(void* const& handle, unsigned short driveNumber, EnDriveType type)
    : ConcreteSCSIDevice(handle), m_number(driveNumber) {
    Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    Receive(Core::Attribute(PD::ATTR_NAME_DEVICE_NUMBER, Conversion::toString(m_number)));
    // Stays null for a value outside the three enumerators; the drive type attribute is then left
    // out instead of being published with a null text.
    const char* typeValue = 0;
    switch (type) {
        case DATA:
            typeValue = PD::ATTR_VALUE_DRIVE_TYPE_DATA;
            break;
        case SPARE:
            typeValue = PD::ATTR_VALUE_DRIVE_TYPE_SPARE;
            break;
        case UNASSIGNED:
            typeValue = PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED;
            break;
    }
    if (typeValue != 0) Receive(Core::Attribute(PD::ATTR_NAME_DRIVE_TYPE, typeValue));
}

// Each base is named because a hand-written copy constructor default-constructs any base it leaves
// out, which would lose the attributes or the handle of the original.
PhysicalDrive::PhysicalDrive(const PhysicalDrive& other)
    : KindBase(other), BMICForwardDevice(other), ConcreteSCSIDevice(other), m_number(other.m_number) {}

PhysicalDrive::~PhysicalDrive() {}

bool PhysicalDrive::operator==(const Core::Device& other) const {
    const PhysicalDrive* drive = asKind<PhysicalDrive>(other);
    // Only the number counts, so drives with the same number behind two controllers compare equal;
    // telling them apart takes the key, which begins with the anchor's key.
    return drive != 0 && drive->m_number == m_number;
}

void PhysicalDrive::UpdateWith(DevicePtr other) {
    // Only the attributes of the new reading remain after the merge.
    if (dynamic_cast<const PhysicalDrive*>(other.get()) == 0) return;
    // Reached only after the other device has proved to be a drive, so an update with another kind
    // or with null leaves this drive as it was. The number member survives the clearing, and
    // equality with it.
    Clear();
}

// Codes 0 to 8 map one to one. 0xFF is a known value with a text of its own, so it must not fall
// in with the unmatched codes: 9 reads as unknown, 0xFF as a phy that is not connected.
Common::string PhysicalDrive::interfaceType(const unsigned char& code) {
    switch (code) {
        case 0:
            return PD::ATTR_VALUE_INTERFACE_PARALLEL;
        case 1:
            return PD::ATTR_VALUE_INTERFACE_SATA;
        case 2:
            return PD::ATTR_VALUE_INTERFACE_SAS;
        case 3:
            return PD::ATTR_VALUE_INTERFACE_SATA_LOGICAL;
        case 4:
            return PD::ATTR_VALUE_INTERFACE_SAS_LOGICAL;
        case 5:
            return PD::ATTR_VALUE_INTERFACE_EXPANDER;
        case 6:
            return PD::ATTR_VALUE_INTERFACE_SEP;
        case 7:
            return PD::ATTR_VALUE_INTERFACE_CONTROLLER;
        case 8:
            return PD::ATTR_VALUE_INTERFACE_SMP;
        case 0xFF:
            return PD::ATTR_VALUE_INTERFACE_PHY_NOT_CONNECTED;
        default:
            return PD::ATTR_VALUE_INTERFACE_UNKNOWN;
    }
}

// The rates use the phy vocabulary, not the drive's, so a drive and a phy can report a rate with
// the same text. The accepted codes have gaps: 0, 4 to 7 and everything from 10 up read as
// unknown.
Common::string PhysicalDrive::negotiatedLinkRate(const unsigned char& code) {
    namespace PY = Interface::StorageMod::Phy;
    switch (code) {
        case 1:
            return PY::ATTR_VALUE_NEGOTIATED_LINK_RATE_PHY_DISABLED;
        case 2:
            return PY::ATTR_VALUE_NEGOTIATED_LINK_RATE_NEGOTIATION_FAILED;
        case 3:
            return PY::ATTR_VALUE_NEGOTIATED_LINK_RATE_SATA_SPIN_UP_HOLD;
        case 8:
            return PY::ATTR_VALUE_NEGOTIATED_LINK_RATE_1_5_GBPS;
        case 9:
            return PY::ATTR_VALUE_NEGOTIATED_LINK_RATE_3_0_GBPS;
        default:
            return PY::ATTR_VALUE_NEGOTIATED_LINK_RATE_UNKNOWN;
    }
}

Common::string PhysicalDrive::lastFailureReason(const unsigned char& code) {
    // Indexed directly by the code, so the position of an entry is its meaning: the 40 entries
    // serve codes 0 to 39. Inserting or removing one shifts every later reason and calls for a new
    // bound in the test below.
    static const char* const reasons[] = {
        PD::ATTR_VALUE_LAST_FAILURE_REASON_NO_FAILURE,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INIT_REPLACEMENT_TOO_SMALL,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_ERROR_ERASING_RIS,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_ERROR_SAVING_RIS,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_FAIL_DRIVE_COMMAND,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_MARK_BAD_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_MARK_BAD_FAILED_IN_FINISH_REMAP,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_TIMEOUT,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_AUTOSENSE_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_MEDIUM_ERROR_1,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_MEDIUM_ERROR_2,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_NOT_READY_BAD_SENSE,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_NOT_READY,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_HARDWARE_ERROR,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_ABORTED_COMMAND,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_WRITE_PROTECTED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_SPIN_UP_FAILURE_IN_RECOVER,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_REBUILD_WRITE_ERROR,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_HOT_PLUG_REPLACEMENT_TOO_SMALL,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_BUS_RESET_RECOVERY_ABORTED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_HOT_REMOVED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INIT_REQUEST_SENSE_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INIT_START_UNIT_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INQUIRY_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_NON_DISK_DEVICE,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_READ_CAPACITY_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INVALID_BLOCK_SIZE,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_HOT_PLUG_REQUEST_SENSE_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_HOT_PLUG_START_UNIT_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_WRITE_ERROR_AFTER_REMAP,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INIT_RESET_RECOVERY_ABORTED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_DEFERRED_WRITE_ERROR,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_MISSING_IN_SAVE_RIS,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_WRONG_REPLACE,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_GDP_VPD_INQUIRY_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_GDP_MODE_SENSE_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_DRIVE_NOT_IN_48BIT_MODE,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_HOT_PLUG_DRIVE_TYPE_MIX,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INIT_DRIVE_TYPE_MIX,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_PROTOCOL_ADAPTER_FAILED,
    };
    // Holds the second run of codes, 48 to 55, in eight entries. It is a table of its own because
    // codes 40 to 47 have no reason, and one table would need filler entries there.
    static const char* const laterReasons[] = {
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INVALID_TARGET_TSH,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_CHIM_HUNG_BUS,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_HOT_PLUG_DOMAIN_VALIDATION_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INIT_DOMAIN_VALIDATION_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_INIT_HOT_PLUG_PROBE_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_CHIM_SCAN_FAILED,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_QUEUE_FULL_ON_ZERO,
        PD::ATTR_VALUE_LAST_FAILURE_REASON_SMART_ERROR_REPORTED,
    };
    if (code <= 39) return reasons[code];
    // The offset brings the code back to a table index: 50 becomes 2, the hot-plug domain
    // validation failure. Codes 40 to 47 and those above 55 pass both tests by and read as
    // unknown.
    if (code >= 48 && code <= 55) return laterReasons[code - 48];
    return PD::ATTR_VALUE_LAST_FAILURE_REASON_UNKNOWN;
}

Common::string PhysicalDrive::toStringImpl() const {
    // Uses the published number, so the attribute has to be present for the key to be complete.
    return joinedKey({anchorKeyOf(*this), ",PD:", getValueFor(PD::ATTR_NAME_DEVICE_NUMBER)});
}

Core::OperationReturn PhysicalDrive::performImpl(Core::VisitorDevice& visitor) {
    return dispatchVisit<VisitorPhysicalDrive>(*this, visitor);
}

}  // namespace Schema
