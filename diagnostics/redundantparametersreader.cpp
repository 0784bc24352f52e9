// The redundant-controller parameters in a report: the supported and current redundancy modes,
// the controller's status, why redundancy failed, the slot-control flags and, in asymmetrical
// active-active mode, which slot owns and which is preferred for each logical drive that exists.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/controller_parameter_structures.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"

#include <cstddef>

namespace Operations {

namespace {

using namespace DiagnosticRows;
namespace AC = Interface::DiagnosticMod::AttributeComposite;
namespace DAC = Interface::DiagnosticMod::ArrayController;
namespace SAC = Interface::StorageMod::ArrayController;
namespace SSS = Interface::StorageMod::StorageSystem;

#define KDX_RP_FIELD(member) \
    Field { offsetof(_REDUNDANT_CONTROLLER_PARAMETERS, member), sizeof(_REDUNDANT_CONTROLLER_PARAMETERS::member) }

constexpr unsigned int kLegacyLogicalDrives = 32;
constexpr uint64_t kAsymmetricalActiveActive = 0x08;
constexpr uint64_t kActiveActiveFlags = 0x80;

#define KDX_SET_ROW(member, bit, metaName, value) \
    { #member, KDX_RP_FIELD(member), bit, metaName, {value, nullptr }, kNone, kAlways }
#define KDX_TWO_ROW(member, bit, metaName, setValue, clearValue) \
    { #member, KDX_RP_FIELD(member), bit, metaName, {setValue, nullptr }, {clearValue, nullptr }, kAlways }

constexpr BitRow kSupportedModeRows[] = {
    KDX_SET_ROW(bSupportedControllerModes, 0, SSS::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED,
                SSS::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ACTIVE_STANDBY),
    KDX_SET_ROW(bSupportedControllerModes, 1, SSS::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED,
                SSS::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_PRIMARY_SECONDARY),
    KDX_TWO_ROW(bSupportedControllerModes, 2, SAC::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
                SAC::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE,
                SAC::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_FALSE),
    KDX_SET_ROW(bSupportedControllerModes, 3, SSS::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED,
                SSS::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ASYMMETRICAL_ACTIVE_ACTIVE),
    KDX_SET_ROW(bSupportedControllerModes, 4, SSS::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED,
                SSS::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_SYMMETRICAL_ACTIVE_ACTIVE),
};

constexpr ValueRow kNotRedundantRow = {
    "bCurrentControllerMode",       KDX_RP_FIELD(bCurrentControllerMode),          Condition::Zero, 0,
    SSS::ATTR_NAME_REDUNDANCY_MODE, SSS::ATTR_VALUE_REDUNDANCY_MODE_NOT_REDUNDANT, nullptr,         nullptr};

constexpr BitRow kCurrentModeRows[] = {
    KDX_SET_ROW(bCurrentControllerMode, 0, SSS::ATTR_NAME_REDUNDANCY_MODE,
                SSS::ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY),
    KDX_SET_ROW(bCurrentControllerMode, 1, SSS::ATTR_NAME_REDUNDANCY_MODE,
                SSS::ATTR_VALUE_REDUNDANCY_MODE_PRIMARY_SECONDARY),
    KDX_SET_ROW(bCurrentControllerMode, 3, SSS::ATTR_NAME_REDUNDANCY_MODE,
                SSS::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE),
};

constexpr BitRow kControllerStatusRows[] = {
    KDX_TWO_ROW(bControllerStatus, 0, DAC::ATTR_NAME_CONTROLLER_STATUS,
                DAC::ATTR_VALUE_CONTROLLER_STATUS_LOCATION_INTERNAL,
                DAC::ATTR_VALUE_CONTROLLER_STATUS_LOCATION_EXTERNAL),
    KDX_SET_ROW(bControllerStatus, 1, DAC::ATTR_NAME_CONTROLLER_STATUS,
                DAC::ATTR_VALUE_CONTROLLER_STATUS_REDUNDANT_CONTROLLER_DETECTED),
    KDX_SET_ROW(bControllerStatus, 2, DAC::ATTR_NAME_CONTROLLER_STATUS, DAC::ATTR_VALUE_CONTROLLER_STATUS_PREFERRED),
    KDX_SET_ROW(bControllerStatus, 3, DAC::ATTR_NAME_CONTROLLER_STATUS,
                DAC::ATTR_VALUE_CONTROLLER_STATUS_REALLY_ASYMMETRICAL_ACTIVE_ACTIVE),
};

Common::string failReasonText(uint64_t code) {
    return Schema::ArrayController::redundancyFailReason(static_cast<unsigned char>(code));
}

constexpr ValueRow kFailReasonRow = {"bRedundantFailureReason",
                                     KDX_RP_FIELD(bRedundantFailureReason),
                                     Condition::NotZero,
                                     0,
                                     SAC::ATTR_NAME_REDUNDANCY_STATE,
                                     nullptr,
                                     failReasonText,
                                     AC::ATTR_VALUE_STATUS_CRITICAL};

// The active-active row counts only on controllers that support asymmetrical active-active.
constexpr Guard kSupportsAsymmetrical = {KDX_RP_FIELD(bSupportedControllerModes), kAsymmetricalActiveActive, 0};

constexpr BitRow kSlotControlRows[] = {
    KDX_TWO_ROW(bSlotControlFlags, 0, DAC::ATTR_NAME_SLOT_CONTROL_FLAG,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_1_CONTROLLER,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_0_CONTROLLER),
    KDX_TWO_ROW(bSlotControlFlags, 1, DAC::ATTR_NAME_SLOT_CONTROL_FLAG,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_1_CONTROLLER_PREFERRED_AT_POWER,
                DAC::ATTR_VALUE_SLOT_CONTROL_FLAG_SLOT_0_CONTROLLER_PREFERRED_AT_POWER),
    {"bSlotControlFlags",
     KDX_RP_FIELD(bSlotControlFlags),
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
#define KDX_OWNERSHIP(member)                                                                       \
    {                                                                                               \
        member, Association::LogicalDrive, SAC::ATTR_NAME_IO_SLOT, {"1", nullptr}, { "0", nullptr } \
    }

struct Ownership {
    MapRow legacy;
    unsigned int legacyOffset;
    MapRow extended;
    ExtendedMember extendedMember;
};

constexpr Ownership kOwnerships[] = {
    {KDX_OWNERSHIP("dwCurrentLunOwnership"),
     offsetof(_REDUNDANT_CONTROLLER_PARAMETERS, dwCurrentLunOwnership),
     KDX_OWNERSHIP("bExtendedCurrentLunOwnership"),
     {"bExtendedCurrentLunOwnership", "BYTE []", KDX_RP_FIELD(wOffsetToExtendedCurrentLunOwnership), 1}},
    {KDX_OWNERSHIP("dwPreferedLunOwnership"),
     offsetof(_REDUNDANT_CONTROLLER_PARAMETERS, dwPreferedLunOwnership),
     KDX_OWNERSHIP("bExtendedPreferedLunOwnership"),
     {"bExtendedPreferedLunOwnership", "BYTE []", KDX_RP_FIELD(wOffsetToExtendedPreferedLunOwnership), 1}},
};

}  // namespace

void ReadDeviceDiagnosticInfo::GetSenseRedundantParameter(BMICDevice& device, NodePtr parent) {
    const std::set<unsigned short> logicalDrives =
        ControllerFeatures::logicalDriveNumbers(DiagnosticTree::treeDeviceOf(device));
    SenseControllerCommand<SenseRedundantParameterTrait> sense(0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, device, "REDUNDANT_CONTROLLER_PARAMETERS", parent);
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()));
    const Reply& reply = section.reply();
    section.apply(kSupportedModeRows);
    const uint64_t currentMode = reply.value(KDX_RP_FIELD(bCurrentControllerMode));
    if (currentMode == 0) {
        section.apply(kNotRedundantRow);
    } else {
        section.apply(kCurrentModeRows);
        section.apply(kControllerStatusRows);
    }
    section.apply(kFailReasonRow);
    section.apply(kSlotControlRows);
    if ((reply.value(KDX_RP_FIELD(bSupportedControllerModes)) & kAsymmetricalActiveActive) != 0 &&
        (reply.value(KDX_RP_FIELD(bSlotControlFlags)) & kActiveActiveFlags) != 0)
        section.apply(kMoreSlotControlRows);
    if ((currentMode & kAsymmetricalActiveActive) == 0) return;
    for (const Ownership& ownership : kOwnerships)
        section.applyMap(ownership.legacy, ownership.legacyOffset, kLegacyLogicalDrives, &logicalDrives);
    for (const Ownership& ownership : kOwnerships) {
        if (device.maxLogicalUnits() <= kLegacyLogicalDrives) break;
        const ExtendedPart part =
            section.appendExtended(ownership.extendedMember, (device.maxLogicalUnits() + 7u) / 8u);
        if (part.present()) section.applyMap(ownership.extended, part.offset, 8 * part.size, &logicalDrives);
    }
}

}  // namespace Operations
