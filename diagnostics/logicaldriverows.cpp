/*
 * Turns per-drive arrays in a reply into index children under the array's node in the report. The
 * two array walkers share one pattern: step through the elements, stop where the reply ends, skip
 * what the caller's predicate rejects and pass the rest to a common helper that appends the child.
 * They differ in what the element means, a counter or a drive number. For an extended array, the
 * caller first appends it here and then walks it at the offset returned, provided that it is
 * present.
 */
#include "diagnostics/logicaldriverows.h"

#include "diagnostics/diagnosticmodnames.h"

namespace LogicalDriveReport {

namespace {

namespace Composite = Interface::DiagnosticMod::AttributeComposite;
using DiagnosticRows::Field;
using DiagnosticTree::ValueMap;

constexpr unsigned int kWordSize = 2;

// The member's node must already be in the structure, because the new child is hung under the node
// found by that name.
void appendIndex(Section& section, const char* member, unsigned short index, const ValueMap& association, bool warns) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(index);
    values[Common::string(Composite::ATTR_NAME_ASSOCIATION)] = Core::AttributeValue(association);
    if (warns)
        values[Common::string(Composite::ATTR_NAME_STATUS)] =
            Core::AttributeValue(Common::string(DiagnosticRows::kWarning));
    DiagnosticTree::appendNode(DiagnosticTree::findComposite(section.structure(), member), Composite::ATTR_NAME_INDEX,
                               values);
}

}  // namespace

void appendCounters(Section& section, const char* member, uint64_t offset, unsigned int count, const Selected& selected,
                    Association association) {
    for (unsigned int i = 0; i < count; ++i) {
        const uint64_t at = offset + static_cast<uint64_t>(i) * kWordSize;
        // The bounds check comes before the selection, so the walk ends at the first element
        // outside the reply, selected or not.
        if (!section.reply().holds(at, kWordSize)) return;
        if (!selected(i)) continue;
        const unsigned short index = static_cast<unsigned short>(i);
        // Only whether the counter is zero matters here; its number is not put in the child.
        const uint64_t counter = section.reply().value(Field{static_cast<unsigned int>(at), kWordSize});
        appendIndex(section, member, index, section.association(association, index), counter != 0);
    }
}

void appendDriveNumbers(Section& section, const char* member, uint64_t offset, unsigned int width, unsigned int count,
                        const Selected& selected) {
    for (unsigned int i = 0; i < count; ++i) {
        const uint64_t at = offset + static_cast<uint64_t>(i) * width;
        if (!section.reply().holds(at, width)) return;
        if (!selected(i)) continue;
        const uint64_t number = section.reply().value(Field{static_cast<unsigned int>(at), width});
        // The child's value is the position in the array, while its association names the drive
        // stored there: element 4 holding 9 gives index 4 linked to drive 9. These rows carry no
        // warning.
        appendIndex(section, member, static_cast<unsigned short>(i),
                    deviceNumberAssociationBig(static_cast<unsigned short>(number)), false);
    }
}

ExtendedPart appendExtendedWords(Section& section, const ExtendedMember& member, unsigned int words) {
    const ExtendedPart part = section.appendExtended(member, kWordSize * words);
    // The array is appended with a length in bytes, and its size is then stored again as a word
    // count: 200 words take 400 bytes but are shown as 200.
    if (part.present()) section.storeValue(member.name, Composite::ATTR_NAME_SIZE, Core::AttributeValue(words));
    return part;
}

}  // namespace LogicalDriveReport
