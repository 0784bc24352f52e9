// The redundant-controller parameters in a report: the supported and current redundancy modes,
// the controller's status, why redundancy failed, the slot-control flags and, in asymmetrical
// active-active mode, which slot owns and which is preferred for each logical drive that exists.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/layout_limits.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/redundancyrows.h"
#include "diagnostics/structuresection.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

using namespace DiagnosticRows;
namespace DAC = Interface::DiagnosticMod::ArrayController;
namespace SAC = Interface::StorageMod::ArrayController;

// Finds members by name at compile time, so the strings passed to it must be spelled exactly as in
// the structure.
constexpr MembersOf<_REDUNDANT_CONTROLLER_PARAMETERS> kParameters{};

// Bit 3, which means the same mode in the supported modes and in the current mode; it is tested
// against both below.
constexpr uint64_t kAsymmetricalActiveActive = 0x08;
// Bit 7 of the slot-control flags, the same bit that the last row of kSlotControlRows reports as
// enabled or disabled.
constexpr uint64_t kActiveActiveFlags = 0x80;

#define KDX_TWO_ROW(member, bit, metaName, setValue, clearValue) \
    { kParameters(#member), bit, metaName, {setValue, nullptr}, {clearValue, nullptr}, kAlways }

typedef RedundancyRows<_REDUNDANT_CONTROLLER_PARAMETERS> Redundancy;

// The active-active row counts only on controllers that support asymmetrical active-active.
constexpr MemberField kSupportedModes = kParameters("bSupportedControllerModes");
constexpr MemberField kSlotControlFlags = kParameters("bSlotControlFlags");
// The guard looks at a different member from the one its row reports: bit 3 of the supported modes
// decides whether bit 7 of the slot-control flags is worth telling.
constexpr Guard kSupportsAsymmetrical = {kSupportedModes.field, kAsymmetricalActiveActive, 0};

// Bits 0 and 1 name a slot whether set or clear, so both rows always report. Flags of 0x02 read as
// the slot 0 controller, with slot 1 preferred at power.
constexpr BitRow kSlotControlRows[] = {
    KDX_TWO_ROW(bSlotControlFlags, 0, DAC::ATTR_NAME_SLOT_CONTROL_FLAG,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_1_CONTROLLER,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_0_CONTROLLER),
    KDX_TWO_ROW(bSlotControlFlags, 1, DAC::ATTR_NAME_SLOT_CONTROL_FLAG,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_1_CONTROLLER_PREFERRED_AT_POWER,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_0_CONTROLLER_PREFERRED_AT_POWER),
    {kSlotControlFlags,
     7,
     DAC::ATTR_NAME_SLOT_CONTROL_FLAG,
     {DAC::ATTR_VALUE_SLOT_CONTROL_ACTIVE_ACTIVE_FLAGS_ENABLED, nullptr},
     {DAC::ATTR_VALUE_SLOT_CONTROL_ACTIVE_ACTIVE_FLAGS_DISABLED, nullptr},
     kSupportsAsymmetrical},
};

// A set bit 1 means the mode is disabled.
constexpr BitRow kMoreSlotControlRows[] = {
    KDX_TWO_ROW(wMoreSlotControlFlags, 0, DAC::ATTR_NAME_SLOT_CONTROL_FLAG,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_ASYMMETRIC_CHANGES_EXPLICIT,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_ASYMMETRIC_CHANGES_IMPLICIT),
    KDX_TWO_ROW(wMoreSlotControlFlags, 1, DAC::ATTR_NAME_SLOT_CONTROL_FLAG,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_ASYMMETRIC_ACTIVE_ACTIVE_MODE_DISABLED,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_ASYMMETRIC_ACTIVE_ACTIVE_MODE_ENABLED),
};

// The slot that owns (or is preferred for) each logical drive that exists: "1" or "0".
constexpr Outcome kSlot1 = {"1", nullptr};
constexpr Outcome kSlot0 = {"0", nullptr};

// One ownership fact in its two forms: a bitmap at a fixed place in the structure, and a longer
// one that the reply places through an offset member. The map row interprets the extended bytes,
// and extendedMember says how to find and describe them.
struct Ownership {
    FixedMap legacy;
    MapRow extended;
    ExtendedMember extendedMember;
};

// The extended name is used twice, so that the interpretation lands on the member that
// appendExtended adds. A set bit stands for slot 1 and a clear bit for slot 0.
#define KDX_OWNERSHIP(legacy, extended, offsetMember)                                                     \
    {                                                                                                     \
        fixedMap(kParameters(legacy), Association::LogicalDrive, SAC::ATTR_NAME_IO_SLOT, kSlot1, kSlot0), \
            {extended, Association::LogicalDrive, SAC::ATTR_NAME_IO_SLOT, kSlot1, kSlot0}, {              \
            extended, "BYTE []", kParameters(offsetMember).field, 1                                       \
        }                                                                                                 \
    }

// The current owner comes first, then the preferred one. Both report under the same attribute
// name, so the member they belong to is what tells them apart.
constexpr Ownership kOwnerships[] = {
    KDX_OWNERSHIP("dwCurrentLunOwnership", "bExtendedCurrentLunOwnership", "wOffsetToExtendedCurrentLunOwnership"),
    KDX_OWNERSHIP("dwPreferedLunOwnership", "bExtendedPreferedLunOwnership", "wOffsetToExtendedPreferedLunOwnership"),
};

}  // namespace

// Reads the parameters once, lays them out under parent, then adds meaning to the members in
// stages. The modes found along the way decide which later stages run, so the supported and
// current modes are read from the raw reply rather than from the tree.
void ReadDeviceDiagnosticInfo::GetSenseRedundantParameter(BMICDevice& device, NodePtr parent) {
    // The ownership bitmaps have a bit for each possible drive. This set limits the report to
    // existing drives, as a clear bit would otherwise read as owned by slot 0.
    const std::set<unsigned short> logicalDrives =
        ControllerFeatures::logicalDriveNumbers(DiagnosticTree::treeDeviceOf(device));
    SenseControllerCommand<SenseRedundantParameterTrait> sense(0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, device, "REDUNDANT_CONTROLLER_PARAMETERS", parent);
    // Without a structure node there is nothing to interpret.
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()));
    const Reply& reply = section.reply();
    section.apply(Redundancy::supportedModes);
    constexpr MemberField kCurrentMode = kParameters("bCurrentControllerMode");
    const uint64_t currentMode = reply.value(kCurrentMode.field);
    // The status rows are left out along with the mode rows when the controller is not redundant.
    // The failure reason below is applied in either case, since it can explain a mode of 0.
    if (currentMode == 0) {
        section.apply(Redundancy::notRedundant);
    } else {
        section.apply(Redundancy::currentModes);
        section.apply(Redundancy::controllerStatus);
    }
    section.apply(Redundancy::failReason);
    section.apply(kSlotControlRows);
    // Needs both the support bit and the enabled bit: supported modes of 0x09 with flags of 0x80
    // pass, while the same modes with flags of 0x03 do not.
    if ((reply.value(kSupportedModes.field) & kAsymmetricalActiveActive) != 0 &&
        (reply.value(kSlotControlFlags.field) & kActiveActiveFlags) != 0)
        section.apply(kMoreSlotControlRows);
    // Ownership per drive is told only in asymmetrical active-active mode. A current mode of 0x01
    // ends here, and 0x08 goes on.
    if ((currentMode & kAsymmetricalActiveActive) == 0) return;
    for (const Ownership& ownership : kOwnerships) section.apply(ownership.legacy, &logicalDrives);
    for (const Ownership& ownership : kOwnerships) {
        // The fixed bitmaps already cover every drive of a controller within this limit. The limit
        // does not depend on the ownership, so the first pass settles it for both.
        if (device.maxLogicalUnits() <= LayoutLimits::FIXED_LOGICAL_DRIVES) break;
        // One bit per drive, rounded up to whole bytes: 65 drives need (65 + 7) / 8 = 9 bytes.
        const ExtendedPart part =
            section.appendExtended(ownership.extendedMember, (device.maxLogicalUnits() + 7u) / 8u);
        // The map is read where the reply placed it, over all the bits of the part found: 9 bytes
        // give 72 bits, of which those beyond the existing drives are filtered out by the set.
        if (part.present()) section.applyMap(ownership.extended, part.offset, 8 * part.size, &logicalDrives);
    }
}

}  // namespace Operations
