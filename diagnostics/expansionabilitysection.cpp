// A local controller's expansion abilities in its report: which transformations it supports and,
// for each logical drive that exists, whether that drive can be transformed now.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/layout_limits.h"
#include "common/conversion.h"
#include "diagnostics/controllerreportsections.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/structuresection.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

namespace ControllerReport {

namespace {

using namespace DiagnosticRows;
namespace Composite = Interface::DiagnosticMod::AttributeComposite;
namespace DAC = Interface::DiagnosticMod::ArrayController;

// Looks members up by name at compile time, so the offsets used below follow the structure's
// declaration.
constexpr MembersOf<_SENSE_EXPANSION_ABILITY> kAbility{};
constexpr MemberField kSupportFlags = kAbility("dwSupportFlags");

// Builds a row that reports either state of a bit: the supported text without a status when set,
// the not-supported text with the given status when clear. The name is pasted into both constants,
// so each must exist in the vocabulary.
#define KDX_SUPPORT(bit, name, clearStatus)                                                                          \
    {                                                                                                                \
        kSupportFlags, bit, DAC::ATTR_NAME_SUPPORT_FLAG, {DAC::ATTR_VALUE_SUPPORT_FLAG_##name##_SUPPORTED, nullptr}, \
            {DAC::ATTR_VALUE_SUPPORT_FLAG_##name##_NOT_SUPPORTED, clearStatus}, kAlways                              \
    }

// Flags of 0x05 set bits 0 and 2: volume expansion and RAID level migration are reported as
// supported, stripe size migration and logical drive extension as not supported and informational.
// Bit 4 is written out because its value names do not follow the macro's pattern, and neither of
// its states carries a status.
constexpr BitRow kSupportFlagRows[] = {
    KDX_SUPPORT(0, VOLUME_EXPANSION, kInformational),
    KDX_SUPPORT(1, STRIPE_SIZE_MIGRATION, kInformational),
    KDX_SUPPORT(2, RAID_LEVEL_MIGRATION, kInformational),
    KDX_SUPPORT(3, LOGICAL_DRIVE_EXTENSION, kInformational),
    {kSupportFlags,
     4,
     DAC::ATTR_NAME_SUPPORT_FLAG,
     {DAC::ATTR_VALUE_SUPPORT_FLAG_EXPANSION_MEMORY_SIZE_FIELD_APPLICABLE, nullptr},
     {DAC::ATTR_VALUE_SUPPORT_FLAG_EXPANSION_MEMORY_SIZE_FIELD_NOT_APPLICABLE, nullptr},
     kAlways},
};

// Codes 0 and 1 are shown without a status; from 2 upward a drive's entry is marked informational.
constexpr unsigned char kLastPlainStatus = 1;

// The position of this array is not fixed: the named member of the reply holds the offset at which
// it starts. Each element is one byte.
constexpr ExtendedMember kExtendedStatus = {"bExtendedTransformationCapabilityStatus", "BYTE []",
                                            kAbility("wOffsetToExtendedTransformationCapabilityStatus").field, 1};

// One index child per logical drive that exists, from the status bytes at `offset`: what the
// status says, informational beyond "not configured", and the drive it stands for.
void appendStatuses(const Section& section, const char* member, uint64_t offset, unsigned int count,
                    const std::set<unsigned short>& logicalDrives) {
    // The member node must already exist under the structure. If it does not, the rows go to a
    // detached node and never reach the report.
    const NodePtr node = DiagnosticTree::findComposite(section.structure(), member);
    for (unsigned int n = 0; n < count; ++n) {
        const unsigned short number = static_cast<unsigned short>(n);
        // The array has a byte for every possible drive number; those of drives that do not exist
        // are skipped without being read.
        if (logicalDrives.count(number) == 0) continue;
        // Checked before every read. Offsets only grow, so once one byte lies outside the reply
        // all later ones do too, and the loop can end.
        if (!section.reply().holds(offset + n, 1)) return;
        const unsigned char code = section.reply().bytes()[offset + n];
        DiagnosticTree::ValueMap values;
        // The value is the drive number, which is also the array index; the status code appears
        // only through its text.
        values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(number);
        values[Common::string(Composite::ATTR_NAME_META_VALUE)] =
            metaPair(Interface::StorageMod::LogicalDrive::ATTR_NAME_TRANSFORMATION_CAPABILITY_STATUS,
                     Schema::LogicalDrive::transformationCapabilityStatus(code));
        if (code > kLastPlainStatus)
            values[Common::string(Composite::ATTR_NAME_STATUS)] = Core::AttributeValue(Common::string(kInformational));
        values[Common::string(Composite::ATTR_NAME_ASSOCIATION)] =
            Core::AttributeValue(logicalDriveAssociation(number));
        DiagnosticTree::appendNode(node, Composite::ATTR_NAME_INDEX, values);
    }
}

}  // namespace

// Lays out the reply, annotates the support flags, then lists the drive statuses from the fixed
// array and, on larger controllers, from the extended one. A failed command ends the section
// early, as there is no structure to annotate.
void appendExpansionAbility(BMICDevice& device, const NodePtr& root, const std::set<unsigned short>& logicalDrives) {
    SenseControllerCommand<SenseExpansionAbilityTrait> sense(0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, device, "SENSE_EXPANSION_ABILITY", root);
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()));
    section.apply(kSupportFlagRows);
    constexpr MemberField kStatuses = kAbility("pbTransformationCapabilityStatus");
    // The elements are single bytes, so the member's width is also the number of drives it covers.
    appendStatuses(section, kStatuses.member, kStatuses.field.offset, kStatuses.field.width, logicalDrives);
    // This is the controller's capacity, not the number of configured drives. A controller whose
    // drives all fit the fixed array has no extended part to read.
    const unsigned int drives = device.maxLogicalUnits();
    if (drives <= LayoutLimits::FIXED_LOGICAL_DRIVES) return;
    // An array that would reach past the reply is shown empty and gets no rows.
    const ExtendedPart part = section.appendExtended(kExtendedStatus, drives);
    // The extended array counts from drive 0 again instead of continuing the fixed one, so an
    // existing low-numbered drive is listed under both members.
    if (part.present()) appendStatuses(section, kExtendedStatus.name, part.offset, drives, logicalDrives);
}

}  // namespace ControllerReport
