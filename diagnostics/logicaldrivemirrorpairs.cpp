// A mirrored logical drive's pairs in its report: for each of its drives, the drive it is paired
// with, from the 256-entry array and, on controllers above 128 drives, the extended one.
#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "commands/structures/layout_limits.h"
#include "commands/structures/logical_drive_structures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/logicaldrivereportsections.h"
#include "diagnostics/logicaldriverows.h"
#include "diagnostics/structuresection.h"

namespace LogicalDriveReport {

namespace {

using namespace DiagnosticRows;
namespace Composite = Interface::DiagnosticMod::AttributeComposite;

constexpr unsigned int kWordSize = 2;

constexpr MembersOf<_MIRROR_DRIVE_PAIR_INFO> kPairInfo{};
constexpr MemberField kPairs = kPairInfo("pwPairedDrive");
constexpr ExtendedMember kExtendedPairs = {"wExtendedPairedDrive", "WORD []",
                                           kPairInfo("wOffsetToExtendedPairedDrive").field, kWordSize};

// One index child per drive of the logical drive: its own number, and its partner's as the meta
// value.
void appendPairs(const Section& section, const char* member, uint64_t offset, unsigned int count,
                 const DriveSets& drives) {
    const NodePtr node = DiagnosticTree::findComposite(section.structure(), member);
    for (unsigned int i = 0; i < count; ++i) {
        const uint64_t at = offset + static_cast<uint64_t>(i) * kWordSize;
        if (!section.reply().holds(at, kWordSize)) return;
        if (!drives.holdsBig(i)) continue;
        const unsigned short drive = static_cast<unsigned short>(i);
        const unsigned short partner =
            static_cast<unsigned short>(section.reply().value(Field{static_cast<unsigned int>(at), kWordSize}));
        DiagnosticTree::ValueMap values;
        values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(drive);
        values[Common::string(Composite::ATTR_NAME_META_VALUE)] =
            Core::AttributeValue(Core::Attribute(Common::string(Composite::ATTR_NAME_ASSOCIATION),
                                                 Core::AttributeValue(deviceNumberAssociationBig(partner))));
        values[Common::string(Composite::ATTR_NAME_ASSOCIATION)] =
            Core::AttributeValue(deviceNumberAssociationBig(drive));
        DiagnosticTree::appendNode(node, Composite::ATTR_NAME_INDEX, values);
    }
}

}  // namespace

void appendMirrorPairs(const Visit& visit, const DriveSets& drives) {
    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> sense(visit.number, 0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, visit.device, "MIRROR_DRIVE_PAIR_INFO", visit.root);
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()), visit.drive);
    appendPairs(section, kPairs.member, kPairs.field.offset, kPairInfo.elementsOf(kPairs.member), drives);
    const unsigned int physical = visit.device.maxPhysicalUnits();
    if (physical <= LayoutLimits::FIXED_PHYSICAL_DRIVES) return;
    // An array that would reach past the reply is shown empty and gets no rows.
    const ExtendedPart part = appendExtendedWords(section, kExtendedPairs, physical);
    if (part.present()) appendPairs(section, kExtendedPairs.name, part.offset, physical, drives);
}

}  // namespace LogicalDriveReport
