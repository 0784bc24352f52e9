// The controller's parameter block in a report: laid out with its configuration-tool password
// blanked, then its configuration flags, elevator sort, forced transfer mode and width, rebuild
// and expand priorities, drive slamming, path selection and drive configuration flags.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

using namespace DiagnosticRows;
namespace Composite = Interface::DiagnosticMod::AttributeComposite;
namespace DAC = Interface::DiagnosticMod::ArrayController;
namespace SAC = Interface::StorageMod::ArrayController;

// Looks up members of the parameter block by name. KDX_CP_BIT turns its member argument into that
// name, so the argument must be spelled exactly as the member is.
constexpr MembersOf<_CONTROLLER_PARAMETERS> kParameters{};

// A row of one bit with a value for either state, or (clear value null) for a set bit only.
#define KDX_CP_BIT(member, bit, metaName, setValue, setStatus, clearValue) \
    { kParameters(#member), bit, metaName, {setValue, setStatus}, {clearValue, nullptr}, kAlways }

// Both states of each bit have a value, so a clear bit is told as well. A byte of 0x04 gives the
// repair policy as enabled and the performance optimization as disabled. Neither state carries a
// status.
constexpr BitRow kConfigurationFlagRows[] = {
    KDX_CP_BIT(bControllerConfigurationFlags, 2, DAC::ATTR_NAME_CONTROLLER_CONFIGURATION_FLAG,
               DAC::ATTR_VALUE_CONTROLLER_CONFIGURATION_FLAG_INCONSISTENCY_REPAIR_POLICY_ENABLED, nullptr,
               DAC::ATTR_VALUE_CONTROLLER_CONFIGURATION_FLAG_INCONSISTENCY_REPAIR_POLICY_DISABLED),
    KDX_CP_BIT(bControllerConfigurationFlags, 3, DAC::ATTR_NAME_CONTROLLER_CONFIGURATION_FLAG,
               DAC::ATTR_VALUE_CONTROLLER_CONFIGURATION_FLAG_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED, nullptr,
               DAC::ATTR_VALUE_CONTROLLER_CONFIGURATION_FLAG_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED),
};

// Only bit 0 of the byte is looked at. The enabled state is the one that carries a warning.
constexpr BitRow kDriveSlammingRow = KDX_CP_BIT(bAutomaticDriveSlamming, 0, DAC::ATTR_NAME_AUTOMATIC_DRIVE_SLAMMING,
                                                DAC::ATTR_VALUE_AUTOMATIC_DRIVE_SLAMMING_ENABLED, kWarning,
                                                DAC::ATTR_VALUE_AUTOMATIC_DRIVE_SLAMMING_DISABLED);

// A set bit 2 or 3 means the skipping is disabled.
constexpr BitRow kDriveConfigurationRows[] = {
    KDX_CP_BIT(bDriveConfigurationFlags, 0, DAC::ATTR_NAME_DRIVE_CONFIGURATION_FLAG,
               DAC::ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_DRIVE_WRITE_CACHE_ENABLED, kWarning,
               DAC::ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_DRIVE_WRITE_CACHE_DISABLED),
    KDX_CP_BIT(bDriveConfigurationFlags, 1, DAC::ATTR_NAME_DRIVE_CONFIGURATION_FLAG,
               DAC::ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_DRAVO_POST_PROMPT_DISABLED, nullptr, nullptr),
    KDX_CP_BIT(bDriveConfigurationFlags, 2, DAC::ATTR_NAME_DRIVE_CONFIGURATION_FLAG,
               DAC::ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_SKIP_NEVER_ACCESSED_REGIONS_DURING_EXPANSION_DISABLED, nullptr,
               DAC::ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_SKIP_NEVER_ACCESSED_REGIONS_DURING_EXPANSION_ENABLED),
    KDX_CP_BIT(bDriveConfigurationFlags, 3, DAC::ATTR_NAME_DRIVE_CONFIGURATION_FLAG,
               DAC::ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_SKIP_NEVER_ACCESSED_REGIONS_DURING_REBUILD_DISABLED, nullptr,
               DAC::ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_SKIP_NEVER_ACCESSED_REGIONS_DURING_REBUILD_ENABLED),
    KDX_CP_BIT(bDriveConfigurationFlags, 4, DAC::ATTR_NAME_DRIVE_CONFIGURATION_FLAG,
               DAC::ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_SKIPPING_READ_BUT_NEVER_WRITTEN_REGIONS, nullptr, nullptr),
    KDX_CP_BIT(bDriveConfigurationFlags, 5, DAC::ATTR_NAME_DRIVE_CONFIGURATION_FLAG,
               DAC::ATTR_VALUE_DRIVE_CONFIGURATION_FLAG_DISABLE_FIRMWARE_ENABLEMENT_OF_DRIVE_WRITE_CACHE, nullptr,
               nullptr),
};

// The three text functions let a row show a code through the schema's own wording, so a report and
// the device attributes share one source for it. Each narrows the row's 64-bit number to the
// single byte the schema function is called with.
Common::string transferModeText(uint64_t code) {
    return Schema::ArrayController::forcedTransferMode(static_cast<unsigned char>(code));
}
Common::string transferWidthText(uint64_t code) {
    return Schema::ArrayController::forcedTransferWidth(static_cast<unsigned char>(code));
}
Common::string pathSelectionText(uint64_t code) {
    return Schema::ArrayController::devicePathSelectionMethod(static_cast<unsigned char>(code));
}

// Automatic detection is no forced mode; every other code is worth a note.
constexpr MemberField kTransferMode = kParameters("bForcedTransferMode");
// All three rows give the same kind of text, so the chain decides only the status. Codes 0 and 2
// stop early with none; any other code, such as 1, falls through to the last row and is
// informational. The Always row has to stay last for this to hold.
constexpr ValueRow kTransferModeChain[] = {
    {kTransferMode, Condition::Equal, 0, SAC::ATTR_NAME_FORCED_TRANSFER_MODE, nullptr, transferModeText, nullptr},
    {kTransferMode, Condition::Equal, 2, SAC::ATTR_NAME_FORCED_TRANSFER_MODE, nullptr, transferModeText, nullptr},
    {kTransferMode, Condition::Always, 0, SAC::ATTR_NAME_FORCED_TRANSFER_MODE, nullptr, transferModeText,
     kInformational},
};

constexpr MemberField kTransferWidth = kParameters("bForcedTransferWidth");
// Here code 0 is the only one without a status. Code 2, which is plain in the transfer mode chain,
// is informational for the width.
constexpr ValueRow kTransferWidthChain[] = {
    {kTransferWidth, Condition::Equal, 0, SAC::ATTR_NAME_FORCED_TRANSFER_WIDTH, nullptr, transferWidthText, nullptr},
    {kTransferWidth, Condition::Always, 0, SAC::ATTR_NAME_FORCED_TRANSFER_WIDTH, nullptr, transferWidthText,
     kInformational},
};

// A single row without a choice: every code is shown by its text and none carries a status.
constexpr ValueRow kPathSelectionRow = {kParameters("bDevicePathSelectionMethod"),
                                        Condition::Always,
                                        0,
                                        SAC::ATTR_NAME_DEVICE_PATH_SELECTION_METHOD,
                                        nullptr,
                                        pathSelectionText,
                                        nullptr};

// The configured logical drives as the identify data counts them: 0xFF in the byte means the
// count is in the extended word. A failed identify leaves its zeroed buffer, so a count of 0.
unsigned short configuredLogicalDrives(const _IDENTIFY_CONTROLLER& identify) {
    const unsigned char count = identify.bConfiguredLogicalDrives;
    // The word is consulted only for the marker value: a byte of 0xFE gives 254 whatever the word
    // holds, while 0xFF with a word of 300 gives 300.
    if (count != 0xFF) return count;
    const unsigned short extended = identify.wExtendedLogicalUnitCount;
    return extended;
}

// Without a configured logical drive the sort counts as enabled and the priorities as medium.
void annotateCountedMembers(Section& section, unsigned short logicalDrives) {
    // These three members are handled in code and not by rows, because their meaning depends on
    // the logical-drive count as well as on their own value in the reply.
    constexpr MemberField kElevator = kParameters("bElevatorState");
    constexpr MemberField kRebuild = kParameters("bRebuildPriority");
    constexpr MemberField kExpand = kParameters("bExpandPriority");
    const Reply& reply = section.reply();
    // Each member is tested separately, so a reply that does not hold one of them leaves only that
    // one without a meaning.
    if (reply.holds(kElevator.field)) {
        // The byte works in reverse: 0 means the sort is enabled. With a byte of 1, a count of 3
        // gives disabled, but a count of 0 gives enabled because the byte is then not consulted.
        const bool sorted = logicalDrives == 0 || reply.value(kElevator.field) == 0;
        section.storeMeta(kElevator.member, SAC::ATTR_NAME_ELEVATOR_SORT,
                          Core::AttributeValue(Common::string(sorted ? SAC::ATTR_VALUE_ELEVATOR_SORT_ENABLED
                                                                     : SAC::ATTR_VALUE_ELEVATOR_SORT_DISABLED)));
    }
    // The count goes along with the code, so the schema function settles the case of no logical
    // drives and no test for it is needed here.
    if (reply.holds(kRebuild.field))
        section.storeMeta(kRebuild.member, SAC::ATTR_NAME_REBUILD_PRIORITY,
                          Core::AttributeValue(Schema::ArrayController::rebuildPriority(
                              logicalDrives, static_cast<unsigned char>(reply.value(kRebuild.field)))));
    // Follows the same path as the rebuild priority, with the schema function for expansion.
    if (reply.holds(kExpand.field))
        section.storeMeta(kExpand.member, SAC::ATTR_NAME_EXPAND_PRIORITY,
                          Core::AttributeValue(Schema::ArrayController::expandPriority(
                              logicalDrives, static_cast<unsigned char>(reply.value(kExpand.field)))));
}

}  // namespace

// Sends two commands: the identify data supplies the logical-drive count, and the parameter block
// supplies everything that is shown. The count is taken first because the elevator sort and both
// priorities are interpreted with it.
void ReadDeviceDiagnosticInfo::GetSenseControllerParameters(BMICDevice& device, NodePtr parent) {
    // Only the logical-drive count is taken from the identify data; its outcome is not examined.
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    identify(device);
    // After a failed identify the count is 0, so the report shows the sort as enabled and the
    // priorities as medium, whatever the parameter block says.
    const unsigned short logicalDrives = configuredLogicalDrives(*identify.result().get());

    SenseControllerCommand<SenseControllerParametersTrait> sense(0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, device, "CONTROLLER_PARAMETERS", parent);
    // Without a structure node there is no password to blank and nothing to interpret.
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()));
    // The configuration tool's password is never shown.
    constexpr MemberField kPassword = kParameters("sDravoPassword");
    // This must come after readStructure, which lays out the whole block: the empty text replaces
    // the value stored there. Done earlier there would be no node to change, and left out the
    // password would stay in the report.
    section.storeValue(kPassword.member, Composite::ATTR_NAME_VALUE, Core::AttributeValue(Common::string()));
    // Flag bits are independent, so every row is applied; the chains below use applyFirst because
    // one code must end with a single status.
    section.apply(kConfigurationFlagRows);
    annotateCountedMembers(section, logicalDrives);
    section.applyFirst(kTransferModeChain);
    section.applyFirst(kTransferWidthChain);
    section.apply(kDriveSlammingRow);
    section.apply(kPathSelectionRow);
    // Flags of 0x05 show the drive write cache as enabled with a warning, skipping during
    // expansion as disabled and skipping during rebuild as enabled. Bits 1, 4 and 5 are clear
    // there and add nothing, since their rows have no clear value.
    section.apply(kDriveConfigurationRows);
}

}  // namespace Operations
