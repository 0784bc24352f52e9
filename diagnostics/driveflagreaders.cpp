// The controller's per-drive flag arrays in a report: maintenance actions under way and MNP
// threshold violations. Each non-zero element names its drive and carries its set flags; large
// controllers add the extended array of one byte per drive.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "commands/structures/surface_maintenance_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"

namespace Operations {

namespace {

using namespace DiagnosticRows;
namespace DAC = Interface::DiagnosticMod::ArrayController;
namespace DPD = Interface::DiagnosticMod::PhysicalDrive;

// One flag byte of an element; the field is read within the element.
#define KDX_ELEMENT_BIT(bit, metaName, value, status) \
    { kElementByte, bit, metaName, {value, status}, kNone, kAlways }

constexpr BitRow kMaintenanceBits[] = {
    KDX_ELEMENT_BIT(0, DAC::ATTR_NAME_MAINTENANCE_FLAGS, DAC::ATTR_VALUE_MAINTENANCE_FLAGS_BLINKING, nullptr),
    KDX_ELEMENT_BIT(1, DAC::ATTR_NAME_MAINTENANCE_FLAGS,
                    DAC::ATTR_VALUE_MAINTENANCE_FLAGS_POWER_SUPPLY_LOAD_TEST_A_RUNNING, nullptr),
    KDX_ELEMENT_BIT(2, DAC::ATTR_NAME_MAINTENANCE_FLAGS,
                    DAC::ATTR_VALUE_MAINTENANCE_FLAGS_POWER_SUPPLY_LOAD_TEST_B_RUNNING, nullptr),
};

constexpr BitRow kViolationBits[] = {
    KDX_ELEMENT_BIT(0, DPD::ATTR_NAME_THRESHOLD_VIOLATION_FLAG,
                    DPD::ATTR_VALUE_THRESHOLD_VIOLATION_FLAG_EXCEEDED_SINCE_POWER, kWarning),
    KDX_ELEMENT_BIT(1, DPD::ATTR_NAME_THRESHOLD_VIOLATION_FLAG,
                    DPD::ATTR_VALUE_THRESHOLD_VIOLATION_FLAG_EXCEEDED_SINCE_FACTORY, kWarning),
};

// What one per-drive flag structure holds: its legacy array, where its extended array lies, and
// the rows of a flag byte.
struct DriveFlagStructure {
    const char* structure;
    MemberField legacy;
    ExtendedMember extended;
    const BitRow* bits;
    std::size_t bitCount;
};

constexpr MembersOf<_MAINTENANCE_OPERATION> kMaintenanceMembers{};
constexpr DriveFlagStructure kMaintenance = {
    "MAINTENANCE_OPERATION",
    kMaintenanceMembers("pbMaintenanceFlags"),
    {"bExtendedMaintenanceFlags", "BYTE []", kMaintenanceMembers("wOffsetToExtendedMaintenanceFlags").field, 1},
    kMaintenanceBits,
    sizeof kMaintenanceBits / sizeof kMaintenanceBits[0]};

constexpr MembersOf<_SENSE_MNP_VIOLATIONS> kViolationMembers{};
constexpr DriveFlagStructure kViolations = {"SENSE_MNP_VIOLATIONS",
                                            kViolationMembers("pbThresholdViolationFlags"),
                                            {"bExtendedThresholdViolationFlags", "BYTE []",
                                             kViolationMembers("wOffsetToExtendedThresholdViolationFlags").field, 1},
                                            kViolationBits,
                                            sizeof kViolationBits / sizeof kViolationBits[0]};

template <class Trait>
void readDriveFlags(BMICDevice& device, const DiagnosticTree::NodePtr& parent, const DriveFlagStructure& flags) {
    const unsigned short offset = ControllerFeatures::driveArrayOffset(DiagnosticTree::treeDeviceOf(device));
    SenseControllerCommand<Trait> sense(0, 0);
    const DiagnosticTree::NodePtr structure = DiagnosticTree::readStructure(sense, device, flags.structure, parent);
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()));
    section.applyIndex(
        IndexRow{flags.legacy.member, 1, Selection::NonZero, Association::DeviceBig, flags.bits, flags.bitCount},
        flags.legacy.field.offset, flags.legacy.field.width, offset);
    const unsigned int drives = device.maxPhysicalUnits();
    if (drives <= LayoutLimits::FIXED_PHYSICAL_DRIVES) return;
    // One byte a drive, numbered by its index; an array reaching past the reply is shown empty.
    const ExtendedPart part = section.appendExtended(flags.extended, drives);
    if (part.present())
        section.applyIndex(
            IndexRow{flags.extended.name, 1, Selection::NonZero, Association::DeviceBig, flags.bits, flags.bitCount},
            part.offset, part.size);
}

}  // namespace

void ReadDeviceDiagnosticInfo::GetSenseMaintenance(BMICDevice& device, NodePtr parent) {
    readDriveFlags<SenseMaintenanceTrait>(device, parent, kMaintenance);
}

void ReadDeviceDiagnosticInfo::GetSenseMNPViolations(BMICDevice& device, NodePtr parent) {
    readDriveFlags<SenseMNPViolationsTrait>(device, parent, kViolations);
}

}  // namespace Operations
