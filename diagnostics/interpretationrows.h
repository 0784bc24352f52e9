// Interpretation rows: constant tables that say which member of a laid-out controller structure
// gets which annotation, read by one engine over the structure node and the reply's bytes.
#pragma once

#include "commands/structures/wire_layout.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/diagnostictree.h"

#include <cstddef>
#include <cstdint>
#include <set>

namespace DiagnosticRows {

using DiagnosticTree::NodePtr;

// Where a member lies in the reply: its byte offset and width.
struct Field {
    unsigned int offset;
    unsigned int width;
};

// A member of a laid-out structure: its name, as its node is named, and where its bytes lie.
struct MemberField {
    const char* member;
    Field field;
};

// The members of one wire structure, found by name in its layout rows:
//     constexpr MembersOf<_CACHE_CONFIG_STATUS> kCache{};
//     constexpr ValueRow kRow = {kCache("bDisableFlag"), ...};
// Looked up where the result is constexpr, a name the structure lacks does not build.
template <class Structure>
struct MembersOf {
    constexpr MemberField operator()(const char* name) const {
        const ControllerStructures::MemberLayout& member =
            ControllerStructures::memberNamed(ControllerStructures::LayoutOf<Structure>::layout, name);
        return {member.name, {member.offset, member.size}};
    }
    // The number of elements of an array member.
    constexpr unsigned int elementsOf(const char* name) const {
        return ControllerStructures::memberNamed(ControllerStructures::LayoutOf<Structure>::layout, name)
            .elementCount();
    }
};

// The statuses rows give the nodes they make.
constexpr const char* kInformational = Interface::DiagnosticMod::AttributeComposite::ATTR_VALUE_STATUS_INFORMATIONAL;
constexpr const char* kWarning = Interface::DiagnosticMod::AttributeComposite::ATTR_VALUE_STATUS_WARNING;
constexpr const char* kCritical = Interface::DiagnosticMod::AttributeComposite::ATTR_VALUE_STATUS_CRITICAL;

// A meta value and its status for one state of a bit or value; nullptr where there is none.
struct Outcome {
    const char* value;
    const char* status;
};

constexpr Outcome kNone = {nullptr, nullptr};

// A condition on other bits of the field (of this or another member): some bit of `anyOf` set,
// where it names any, and every bit of `noneOf` clear.
struct Guard {
    Field field;
    uint64_t anyOf;
    uint64_t noneOf;
};

constexpr Guard kAlways = {{0, 0}, 0, 0};

// One bit of a flag member, annotated as a bit-position child. A row makes a node when the
// outcome of the bit's state has a meta value, or when the row has no meta values and the bit
// is set. A guarded row applies only while its guard holds.
struct BitRow : MemberField {
    unsigned int bit;
    const char* metaName;
    Outcome set;
    Outcome clear;
    Guard guard;
};

// How an element index names the device it stands for.
enum class Association {
    None,
    DeviceBig,     // the index is the drive's device number
    DeviceSmall,   // a legacy index of seven devices a bus, shifted to the controller's width
    LogicalDrive,  // the index is a logical drive's number
};

// What a value row's condition is on its member (AnySet: some bit of the compared mask set).
enum class Condition { Always, Equal, NotZero, Zero, AnySet };

// A code member annotated on its own node: its meta value (a constant, or a text computed from
// the value) and status when the condition holds.
struct ValueRow : MemberField {
    Condition condition;
    uint64_t compared;
    const char* metaName;
    const char* metaValue;
    Common::string (*metaText)(uint64_t value);
    const char* status;
};

// A map member, one bit per element: a bit-position child for each element the row selects,
// with the element's association and, like a bit row, its meta values.
struct MapRow {
    const char* member;
    Association association;
    const char* metaName;
    Outcome set;
    Outcome clear;
};

// A map member at its own place in the structure, `bits` bits long.
struct FixedMap {
    MapRow row;
    unsigned int offset;
    unsigned int bits;
};

constexpr FixedMap fixedMap(const MemberField& member, unsigned int bits, Association association,
                            const char* metaName = nullptr, Outcome set = kNone, Outcome clear = kNone) {
    return {{member.member, association, metaName, set, clear}, member.field.offset, bits};
}

// A map member that names as many elements as its field has bits.
constexpr FixedMap fixedMap(const MemberField& member, Association association, const char* metaName = nullptr,
                            Outcome set = kNone, Outcome clear = kNone) {
    return fixedMap(member, 8 * member.field.width, association, metaName, set, clear);
}

// The first byte of an element, as the bit rows of an index row read it.
constexpr MemberField kElementByte = {"", {0, 1}};

// An element array: an index child for each element the row selects, then the element's bit
// rows under it (their fields are read within the element).
enum class Selection { All, NonZero };
struct IndexRow {
    const char* member;
    unsigned int elementWidth;
    Selection selection;
    Association association;
    const BitRow* bits;
    std::size_t bitCount;
};

// An association kept on the member's own node, naming the device its value numbers.
struct MemberAssociation : MemberField {
    Condition condition;
    uint64_t compared;
    Association association;
};

// A member only controllers above 32 logical or 128 physical drives carry: its place is read from
// an offset member, and it lies wholly inside the reply or is shown empty.
struct ExtendedMember {
    const char* name;
    const char* type;
    Field offsetField;
    unsigned int elementWidth;
};

// The bytes the controller returned; nothing outside them is ever read.
class Reply {
public:
    Reply(const unsigned char* bytes, unsigned int length) : m_bytes(bytes), m_length(length) {}
    bool holds(uint64_t offset, uint64_t width) const { return offset + width <= m_length; }
    bool holds(const Field& field) const { return holds(field.offset, field.width); }
    // The little-endian value of the field; 0 when it lies outside the reply.
    uint64_t value(const Field& field) const;
    // Bit k of a map that starts at `offset`: bit k mod 8 of byte k div 8.
    bool mapBit(uint64_t offset, uint64_t bit) const;
    const unsigned char* bytes() const { return m_bytes; }
    unsigned int length() const { return m_length; }

private:
    const unsigned char* m_bytes;
    unsigned int m_length;
};

// An extended member as appended: where its bytes lie inside the reply; empty when they do not.
struct ExtendedPart {
    unsigned int offset;
    unsigned int size;
    bool present() const { return size != 0; }
};

// The engine: rows applied to one laid-out structure in the order they are given.
class Section {
public:
    // `device` names the controller scope for the shifted device numbers of legacy maps.
    Section(const NodePtr& structure, const Reply& reply,
            Common::shared_ptr<Core::Device> device = Common::shared_ptr<Core::Device>());

    void apply(const BitRow& row);
    template <std::size_t N>
    void apply(const BitRow (&rows)[N]) {
        for (const BitRow& row : rows) apply(row);
    }
    void apply(const ValueRow& row);
    template <std::size_t N>
    void apply(const ValueRow (&rows)[N]) {
        for (const ValueRow& row : rows) apply(row);
    }
    // A chain of value rows on one member: the first whose condition holds, the rest skipped.
    template <std::size_t N>
    void applyFirst(const ValueRow (&rows)[N]) {
        for (const ValueRow& row : rows)
            if (holdsFor(row)) {
                apply(row);
                return;
            }
    }
    void apply(const MemberAssociation& row);

    void apply(const FixedMap& map, const std::set<unsigned short>* only = nullptr) {
        applyMap(map.row, map.offset, map.bits, only);
    }
    // A map of `count` bits starting at `offset` in the reply (bits outside it are clear); with
    // `only`, just the elements it holds.
    void applyMap(const MapRow& row, uint64_t offset, uint32_t count, const std::set<unsigned short>* only = nullptr);
    // `count` elements starting at `offset`; an element outside the reply is not read. Element i
    // stands for number i minus `numberOffset`, in 16 bits (a legacy index shifted to the
    // controller's width); with `only`, just the elements whose number it holds.
    void applyIndex(const IndexRow& row, uint64_t offset, uint32_t count, unsigned short numberOffset = 0,
                    const std::set<unsigned short>* only = nullptr);

    // Appends the extended member of `size` bytes after every node of the structure.
    ExtendedPart appendExtended(const ExtendedMember& member, uint32_t size);

    // Annotations of a reader's own steps.
    void storeMeta(const char* member, const char* metaName, const Core::AttributeValue& value);
    void storeStatus(const char* member, const char* status);
    void storeValue(const char* member, const char* key, const Core::AttributeValue& value);
    // An index child with a meta value or an association, appended to the member's node.
    void appendIndex(const char* member, unsigned short index, const char* key, const Core::AttributeValue& value);

    const Reply& reply() const { return m_reply; }
    const NodePtr& structure() const { return m_structure; }
    DiagnosticTree::ValueMap association(Association kind, unsigned short number) const;
    // The number an element of that kind stands for.
    unsigned short associatedNumber(Association kind, unsigned short index) const;
    bool holdsFor(const ValueRow& row) const;

private:
    // The bit row's node for a member value, appended to `target`; the member is looked up when
    // the target is empty.
    void applyBit(const BitRow& row, uint64_t value, const NodePtr& target);

    NodePtr m_structure;
    Reply m_reply;
    Common::shared_ptr<Core::Device> m_device;
};

// A meta pair as the rows store it: the name and a copy of the value's text.
Core::AttributeValue metaPair(const char* name, const Common::string& value);

}  // namespace DiagnosticRows
