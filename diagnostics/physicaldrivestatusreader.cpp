// The identify data of a drive, tape, expander or enclosure processor in its report: the
// structure laid out, then its stamp, failure reason, device flags, speed, interface, per-PHY
// links, GBX support and path failures interpreted by the rows below.
#include "commands/commandtraits.h"
#include "commands/sensephysicaldrivecommand.h"
#include "commands/structures/physical_drive_structures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"
#include "schema/arraycontroller.h"
#include "schema/physicaldrive.h"
#include "schema/storagemodnames.h"

#include <algorithm>

namespace Operations {

namespace {

using namespace DiagnosticRows;
namespace Composite = Interface::DiagnosticMod::AttributeComposite;
namespace DPD = Interface::DiagnosticMod::PhysicalDrive;
namespace SPD = Interface::StorageMod::PhysicalDrive;

constexpr MembersOf<_PHYSICAL_DRIVE_STATUS> kDrive{};

// The flag rows share this one attribute name, so the flags are told apart in the report by their
// values alone.
constexpr const char* kFlag = DPD::ATTR_NAME_DEVICE_FLAG;

// The PHY arrays hold this many entries whatever count the drive reports.
constexpr unsigned int kPhySlots = 256;

// A set row of a device-flag member.
#define KDX_SET(member, bit, value, status) \
    { kDrive(#member), bit, kFlag, {DPD::value, status}, kNone, kAlways }
// A row with a flag value for either state, under an optional guard.
#define KDX_TWO(member, bit, setValue, setStatus, clearValue, clearStatus, guard) \
    { kDrive(#member), bit, kFlag, {DPD::setValue, setStatus}, {DPD::clearValue, clearStatus}, guard }
// Like KDX_SET, the clear state says nothing, because kNone takes the place of the second value.
// The guard decides whether the set state may be reported.
#define KDX_GUARDED_SET(member, bit, value, status, guard) \
    { kDrive(#member), bit, kFlag, {DPD::value, status}, kNone, guard }

// 0x01 is bit 0 of the same byte, which the rows below report as supported or not supported.
// Without this guard a drive lacking the feature would also be reported as having it disabled,
// since its bit 2 is clear.
constexpr Guard kPredictiveFailureSupported = {kDrive("bMoreDeviceFlags").field, 0x01, 0};
// 0x03 covers bits 0 and 1, disk present and non-disk device present. The connector row needs it
// because a clear bit there means an internal connector, which would be wrong for an empty
// position.
constexpr Guard kDevicePresent = {kDrive("bDeviceFlags").field, 0x03, 0};
// 0x05 covers bits 0 and 2. A set bit 0 already means DT clocking, but a clear one can only be
// read as ST clocking when bit 2 says that the drive supports both.
constexpr Guard kClockingKnown = {kDrive("bYetMoreDeviceFlags").field, 0x05, 0};

// Bits are counted from the least significant. For example, bMoreDeviceFlags of 0x21 has bits 0
// and 5 set: it reports predictive failure as supported, the drive as a configured data drive and,
// since bit 2 is clear while the guard holds, predictive failure as disabled with an informational
// status. Bit 5 of bEvenMoreDeviceFlags has no row and goes unreported.
constexpr BitRow kDeviceFlagRows[] = {
    KDX_SET(bDeviceFlags, 0, ATTR_VALUE_DEVICE_FLAG_DISK_DRIVE_PRESENT, nullptr),
    KDX_SET(bDeviceFlags, 1, ATTR_VALUE_DEVICE_FLAG_NON_DISK_DEVICE_PRESENT, nullptr),
    KDX_SET(bDeviceFlags, 2, ATTR_VALUE_DEVICE_FLAG_WIDE_SCSI_TRANSFERS_ENABLED, nullptr),
    KDX_SET(bDeviceFlags, 3, ATTR_VALUE_DEVICE_FLAG_SYNCHRONOUS_TRANSFERS_ENABLED, nullptr),
    KDX_SET(bDeviceFlags, 4, ATTR_VALUE_DEVICE_FLAG_NARROW_TRANSFERS_ENABLED, nullptr),
    KDX_SET(bDeviceFlags, 5, ATTR_VALUE_DEVICE_FLAG_WIDE_SCSI_DOWN_SHIFTED_TO_NARROW_SCSI, kWarning),
    KDX_SET(bDeviceFlags, 6, ATTR_VALUE_DEVICE_FLAG_ULTRA_SCSI_TRANSFERS_ENABLED, nullptr),
    KDX_SET(bDeviceFlags, 7, ATTR_VALUE_DEVICE_FLAG_ULTRA2_SCSI_TRANSFERS_ENABLED, nullptr),

    KDX_TWO(bMoreDeviceFlags, 0, ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_SUPPORTED, nullptr,
            ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_NOT_SUPPORTED, nullptr, kAlways),
    KDX_GUARDED_SET(bMoreDeviceFlags, 1, ATTR_VALUE_DEVICE_FLAG_MNP_SINCE_FACTORY_RECORDS_SMART_PREDICTIVE_FAILURES,
                    kWarning, kPredictiveFailureSupported),
    KDX_TWO(bMoreDeviceFlags, 2, ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_ENABLED, nullptr,
            ATTR_VALUE_DEVICE_FLAG_SMART_PREDICTIVE_FAILURE_DISABLED, kInformational, kPredictiveFailureSupported),
    KDX_GUARDED_SET(bMoreDeviceFlags, 3, ATTR_VALUE_DEVICE_FLAG_MNP_SINCE_POWER_RECORDS_SMART_PREDICTIVE_FAILURES,
                    kWarning, kPredictiveFailureSupported),
    KDX_TWO(bMoreDeviceFlags, 4, ATTR_VALUE_DEVICE_FLAG_DEVICE_ATTACHED_TO_EXTERNAL_CONNECTOR, nullptr,
            ATTR_VALUE_DEVICE_FLAG_DEVICE_ATTACHED_TO_INTERNAL_CONNECTOR, nullptr, kDevicePresent),
    KDX_SET(bMoreDeviceFlags, 5, ATTR_VALUE_DEVICE_FLAG_CONFIGURED_DATA_DRIVE, nullptr),
    KDX_SET(bMoreDeviceFlags, 6, ATTR_VALUE_DEVICE_FLAG_CONFIGURED_SPARE_DRIVE, nullptr),
    KDX_SET(bMoreDeviceFlags, 7, ATTR_VALUE_DEVICE_FLAG_WRITE_CACHE_ENABLED_IN_SAVED_MODE_PAGE, kInformational),

    KDX_TWO(bYetMoreDeviceFlags, 0, ATTR_VALUE_DEVICE_FLAG_DT_CLOCKING_MODE, nullptr,
            ATTR_VALUE_DEVICE_FLAG_ST_CLOCKING_MODE, nullptr, kClockingKnown),
    KDX_SET(bYetMoreDeviceFlags, 1, ATTR_VALUE_DEVICE_FLAG_SUPPORTS_ONLY_DT_CLOCKING, nullptr),
    KDX_SET(bYetMoreDeviceFlags, 2, ATTR_VALUE_DEVICE_FLAG_SUPPORTS_DT_AND_ST_CLOCKING, nullptr),
    KDX_SET(bYetMoreDeviceFlags, 3, ATTR_VALUE_DEVICE_FLAG_U320_TRANSFERS_ENABLED, nullptr),
    KDX_SET(bYetMoreDeviceFlags, 4, ATTR_VALUE_DEVICE_FLAG_SUPPORTS_PACKETIZED_SCSI, nullptr),
    KDX_SET(bYetMoreDeviceFlags, 5, ATTR_VALUE_DEVICE_FLAG_DOES_NOT_SUPPORT_REDUNDANT_CONTROLLERS, kWarning),
    KDX_SET(bYetMoreDeviceFlags, 6, ATTR_VALUE_DEVICE_FLAG_WRITE_CACHE_ENABLED_IN_CURRENT_MODE_PAGE, kWarning),
    KDX_SET(bYetMoreDeviceFlags, 7, ATTR_VALUE_DEVICE_FLAG_DRIVE_WRITE_CACHE_SETTING_IS_CHANGEABLE, nullptr),

    KDX_SET(bEvenMoreDeviceFlags, 0, ATTR_VALUE_DEVICE_FLAG_QAS_IS_SUPPORTED, nullptr),
    KDX_SET(bEvenMoreDeviceFlags, 1, ATTR_VALUE_DEVICE_FLAG_QAS_IS_ENABLED, nullptr),
    KDX_SET(bEvenMoreDeviceFlags, 2, ATTR_VALUE_DEVICE_FLAG_SUPPORTS_SCSI_ARBITRATION_FAIRNESS, nullptr),
    KDX_SET(bEvenMoreDeviceFlags, 3, ATTR_VALUE_DEVICE_FLAG_SMART_REPORTS_OVERHEAT, kCritical),
    KDX_SET(bEvenMoreDeviceFlags, 4, ATTR_VALUE_DEVICE_FLAG_PHY_TO_PHY_MAP_IS_SUPPORTED, nullptr),
    KDX_SET(bEvenMoreDeviceFlags, 6, ATTR_VALUE_DEVICE_FLAG_NCQ_CAPABLE, nullptr),
    KDX_SET(bEvenMoreDeviceFlags, 7, ATTR_VALUE_DEVICE_FLAG_NCQ_ENABLED, nullptr),
};

// These flags come from a word of their own and are kept in a separate table, which is applied
// later than the one above, after the PHY and GBX entries.
constexpr BitRow kExtraDeviceFlagRows[] = {
    KDX_SET(wExtraDeviceFlags, 0, ATTR_VALUE_DEVICE_FLAG_ZONED_DEVICE, nullptr),
    KDX_SET(wExtraDeviceFlags, 1, ATTR_VALUE_DEVICE_FLAG_OVERHEATED_AT_LEAST_ONCE, nullptr),
};

// Rows pass the field widened to 64 bits, while the schema's text functions take one byte. The
// cast keeps the low byte, so 0x0105 would be read as 0x05; adapters of this kind suit one-byte
// members only.
Common::string lastFailureText(uint64_t code) {
    return Schema::PhysicalDrive::lastFailureReason(static_cast<unsigned char>(code));
}
Common::string interfaceText(uint64_t code) {
    return Schema::PhysicalDrive::interfaceType(static_cast<unsigned char>(code));
}
// The wording comes from the controller's schema, not the drive's, so a change made there shows in
// drive reports too.
Common::string gbxText(uint64_t code) { return Schema::ArrayController::gbxSupport(static_cast<unsigned char>(code)); }

constexpr MemberField kStamped = kDrive("bTessalDriveStamped");
// A zero stamp matches two rows: one supplies the text, the other has no name or text and adds
// only the warning. A row gives either a fixed text or a function that makes the text from the
// field, as the failure reason does.
constexpr ValueRow kIdentityRows[] = {
    {kStamped, Condition::NotZero, 0, SPD::ATTR_NAME_STAMPED, SPD::ATTR_VALUE_STAMPED_YES, nullptr, nullptr},
    {kStamped, Condition::Zero, 0, SPD::ATTR_NAME_STAMPED, SPD::ATTR_VALUE_STAMPED_NO, nullptr, nullptr},
    {kStamped, Condition::Zero, 0, nullptr, nullptr, nullptr, kWarning},
    {kDrive("bLastFailureReason"), Condition::Always, 0, SPD::ATTR_NAME_LAST_FAILURE_REASON, nullptr, lastFailureText,
     nullptr},
};

// The condition is Always, so a device type of zero is also passed to interfaceText and gets its
// entry.
constexpr ValueRow kInterfaceRow = {
    kDrive("bDeviceType"), Condition::Always, 0, SPD::ATTR_NAME_INTERFACE, nullptr, interfaceText, nullptr};
// Zero leaves no entry at all, while each other value brings both its text and a warning.
constexpr ValueRow kGbxRow = {kDrive("bGBXSupport"),
                              Condition::NotZero,
                              0,
                              Interface::StorageMod::ArrayController::ATTR_NAME_GBX_SUPPORT,
                              nullptr,
                              gbxText,
                              kWarning};
// The map is only tested for being non-zero. The row marks the member critical without naming the
// failed paths, which have to be read from the member's own value.
constexpr ValueRow kPathFailureRow = {
    kDrive("bRedundantPathFailureMap"), Condition::NotZero, 0, nullptr, nullptr, nullptr, kCritical};

// The speed rounded to the nearest hundred, halves up, in 32-bit arithmetic.
void annotateSpeed(Section& section) {
    constexpr MemberField kRpm = kDrive("dwRPM");
    const uint32_t rpm = static_cast<uint32_t>(section.reply().value(kRpm.field));
    // 7149 becomes 7100 and 7150 becomes 7200, while a speed below 50 becomes 0. The sum can wrap:
    // 4294967295 plus 50 is 49, which also gives 0.
    const uint32_t rounded = 100u * ((rpm + 50u) / 100u);
    // A reply too short to contain the speed gets no entry, instead of one computed from bytes the
    // drive did not send.
    if (section.reply().holds(kRpm.field))
        section.storeMeta(kRpm.member, SPD::ATTR_NAME_ROTATIONAL_SPEED, Core::AttributeValue(rounded));
}

// The PHY walks take their limit from here. A reported count of 300 is cut to 256, as a longer
// walk would run on into the members behind the array.
unsigned int phyCount(const Section& section) {
    constexpr MemberField kPhys = kDrive("wPHYCount");
    return std::min<unsigned int>(static_cast<unsigned int>(section.reply().value(kPhys.field)), kPhySlots);
}

// One index child per PHY with the text of its byte in the member's array.
void annotatePhyBytes(Section& section, const MemberField& member, const char* metaName,
                      Common::string (*text)(const unsigned char&)) {
    const unsigned int offset = member.field.offset;
    const unsigned int phys = phyCount(section);
    // The count is the drive's claim and the reply may end earlier, so each byte is checked before
    // it is read. The walk stops at the first PHY that is not covered, and entries already
    // appended stay.
    for (unsigned int phy = 0; phy < phys && section.reply().holds(offset + phy, 1); ++phy)
        section.appendIndex(member.member, static_cast<unsigned short>(phy), Composite::ATTR_NAME_META_VALUE,
                            metaPair(metaName, text(section.reply().bytes()[offset + phy])));
}

void annotateAttachedDevices(Section& section) {
    constexpr MemberField kAttached = kDrive("wPHYToAttachedDeviceIndex");
    const unsigned int offset = kAttached.field.offset;
    const unsigned int phys = phyCount(section);
    // Entries are two bytes wide, so PHY 3 is found at offset + 6 and both of its bytes must be in
    // the reply.
    for (unsigned int phy = 0; phy < phys && section.reply().holds(offset + 2 * phy, 2); ++phy) {
        const unsigned short device = static_cast<unsigned short>(section.reply().value({offset + 2 * phy, 2}));
        section.appendIndex(kAttached.member, static_cast<unsigned short>(phy), Composite::ATTR_NAME_ASSOCIATION,
                            Core::AttributeValue(deviceNumberAssociationBig(device)));
    }
}

constexpr MemberField kConnectedTypes = kDrive("bPHYConnectedDeviceType");
constexpr MemberField kLinkRates = kDrive("bNegotiatedLinkRate");

}  // namespace

// Runs the command first and then applies the interpretations one after another to the same
// section. Nothing is returned, so a caller learns of a failure only from what readStructure
// leaves behind.
void ReadDeviceDiagnosticInfo::GetIdentifyPhysicalDrive(BMICDevice& device, NodePtr parent,
                                                        const unsigned short& number) {
    SensePhysicalDriveCommand<IdentifyPhysicalDriveTrait, true> identify(number, 0);
    const NodePtr structure = DiagnosticTree::readStructure(identify, device, "PHYSICAL_DRIVE_STATUS", parent);
    // Without a structure node there is nothing to attach the interpretations to.
    if (structure.get() == nullptr) return;
    // The reply is built from the bytes and size held by the command, so identify is declared
    // first and outlives the section that uses them.
    Section section(structure, Reply(DiagnosticTree::replyBytes(identify), identify.result().size()));
    section.apply(kIdentityRows);
    section.apply(kDeviceFlagRows);
    annotateSpeed(section);
    section.apply(kInterfaceRow);
    // The attached device's type is put into words by the same schema function as the drive's own
    // type. It already takes a byte, so no adapter is needed here.
    annotatePhyBytes(section, kConnectedTypes, SPD::ATTR_NAME_INTERFACE, Schema::PhysicalDrive::interfaceType);
    annotateAttachedDevices(section);
    section.apply(kGbxRow);
    section.apply(kExtraDeviceFlagRows);
    annotatePhyBytes(section, kLinkRates, Interface::StorageMod::Phy::ATTR_NAME_NEGOTIATED_LINK_RATE,
                     Schema::PhysicalDrive::negotiatedLinkRate);
    section.apply(kPathFailureRow);
}

}  // namespace Operations
