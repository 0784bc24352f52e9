/*
 * Turns constant rows into annotations on a structure's nodes. A Section reads a row's bytes
 * through Reply, which answers 0 or a clear bit for what it does not hold, then tests the row and
 * builds a ValueMap. Bit, map and index rows append that map as a child node, while value and
 * association rows write to the member's own node. For an extended member, appendExtended has to
 * run before applyMap or applyIndex, since it makes the node they look up.
 */
#include "diagnostics/interpretationrows.h"

#include "commands/typeproxy.h"
#include "diagnostics/diagnosticmodnames.h"

#include <vector>

namespace DiagnosticRows {

namespace {

namespace Composite = Interface::DiagnosticMod::AttributeComposite;
using DiagnosticTree::ValueMap;

Core::AttributeValue text(const char* value) { return Core::AttributeValue(Common::string(value)); }

bool hasMeta(const BitRow& row) { return row.set.value != nullptr || row.clear.value != nullptr; }

// `compared` counts for Equal and AnySet and is ignored otherwise. AnySet takes it as a mask: 0x06
// against 0x04 holds, 0x06 against 0x09 does not, and a zero mask never holds.
bool conditionHolds(Condition condition, uint64_t value, uint64_t compared) {
    switch (condition) {
        case Condition::Always:
            return true;
        case Condition::Equal:
            return value == compared;
        case Condition::NotZero:
            return value != 0;
        case Condition::Zero:
            return value == 0;
        case Condition::AnySet:
            return (value & compared) != 0;
    }
    return false;
}

// The meta value and status of one state into the map; false when the state makes no node.
bool storeOutcome(ValueMap& values, const char* metaName, const Outcome& outcome) {
    // Leaves before touching the map, so a status without a value is not stored.
    if (outcome.value == nullptr) return false;
    values[Common::string(Composite::ATTR_NAME_META_VALUE)] = metaPair(metaName, outcome.value);
    if (outcome.status != nullptr) values[Common::string(Composite::ATTR_NAME_STATUS)] = text(outcome.status);
    return true;
}

}  // namespace

Core::AttributeValue metaPair(const char* name, const Common::string& value) {
    return Core::AttributeValue(Core::Attribute(Common::string(name), Core::AttributeValue(value)));
}

// Starts at the last byte and shifts upwards, so the bytes 34 12 give 0x1234 whatever the host's
// byte order. A zero-width field at offset 0 reads as 0, which lets the kAlways guard pass.
uint64_t Reply::value(const Field& field) const {
    if (!holds(field) || field.width > sizeof(uint64_t)) return 0;
    uint64_t value = 0;
    for (unsigned int i = field.width; i > 0; --i) value = (value << 8) | m_bytes[field.offset + i - 1];
    return value;
}

// With offset 4, bit 10 is bit 2 of byte 5.
bool Reply::mapBit(uint64_t offset, uint64_t bit) const {
    const uint64_t byte = offset + bit / 8;
    return holds(byte, 1) && ((m_bytes[byte] >> (bit % 8)) & 1) != 0;
}

// The Reply is copied but holds a bare pointer, so the caller's buffer must outlive the Section.
Section::Section(const NodePtr& structure, const Reply& reply, Common::shared_ptr<Core::Device> device)
    : m_structure(structure), m_reply(reply), m_device(device) {}

DiagnosticTree::ValueMap Section::association(Association kind, unsigned short number) const {
    switch (kind) {
        case Association::DeviceBig:
            return deviceNumberAssociationBig(number);
        case Association::DeviceSmall:
            return deviceNumberAssociationSmall(number, m_device);
        case Association::LogicalDrive:
            return logicalDriveAssociation(number);
        case Association::None:
            break;
    }
    return ValueMap();
}

// The guard comes first: with anyOf 0x03 and noneOf 0x08, a guard field of 0x01 passes and 0x09
// does not. A guard field outside the reply reads 0, which fails a non-zero anyOf and passes
// noneOf.
void Section::applyBit(const BitRow& row, uint64_t value, const NodePtr& target) {
    const uint64_t guarded = m_reply.value(row.guard.field);
    if (row.guard.anyOf != 0 && (guarded & row.guard.anyOf) == 0) return;
    if ((guarded & row.guard.noneOf) != 0) return;
    const bool set = ((value >> row.bit) & 1) != 0;
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(static_cast<int>(row.bit));
    // storeOutcome also fills `values`. The second test serves rows without meta values, whose
    // node needs the bit set; a row with a meta value for one state makes nothing in the other.
    const bool made = storeOutcome(values, row.metaName, set ? row.set : row.clear) || (!hasMeta(row) && set);
    if (!made) return;
    DiagnosticTree::appendNode(
        target.get() != nullptr ? target : DiagnosticTree::findComposite(m_structure, row.member),
        Composite::ATTR_NAME_BIT_POSITION, values);
}

void Section::apply(const BitRow& row) {
    // Without this check a missing field would read as 0, and rows with a clear outcome would make
    // nodes for bits the controller never returned.
    if (!m_reply.holds(row.field)) return;
    applyBit(row, m_reply.value(row.field), NodePtr());
}

bool Section::holdsFor(const ValueRow& row) const {
    return m_reply.holds(row.field) && conditionHolds(row.condition, m_reply.value(row.field), row.compared);
}

void Section::apply(const ValueRow& row) {
    if (!holdsFor(row)) return;
    const uint64_t value = m_reply.value(row.field);
    const NodePtr member = DiagnosticTree::findComposite(m_structure, row.member);
    // Changes a copy and stores it back whole below, so attributes the row does not set stay on
    // the node, while an earlier meta value or status gives way to the row's own.
    ValueMap values = DiagnosticTree::valuesOf(*member);
    if (row.metaName != nullptr)
        values[Common::string(Composite::ATTR_NAME_META_VALUE)] =
            metaPair(row.metaName, row.metaText != nullptr ? row.metaText(value) : Common::string(row.metaValue));
    if (row.status != nullptr) values[Common::string(Composite::ATTR_NAME_STATUS)] = text(row.status);
    member->second = Core::AttributeValue(values);
}

void Section::apply(const MemberAssociation& row) {
    if (!m_reply.holds(row.field)) return;
    // The condition sees the full value, but the association gets its low 16 bits: 0x10002 is
    // passed on as 2.
    const uint64_t value = m_reply.value(row.field);
    if (!conditionHolds(row.condition, value, row.compared)) return;
    storeValue(row.member, Composite::ATTR_NAME_ASSOCIATION,
               Core::AttributeValue(association(row.association, static_cast<unsigned short>(value))));
}

// Without meta values a set bit alone makes a node, so a byte of 0x05 gives nodes 0 and 2. With
// them either state can, and bits past the reply count as clear, so a clear outcome makes nodes
// for those too.
void Section::applyMap(const MapRow& row, uint64_t offset, uint32_t count, const std::set<unsigned short>* only) {
    const bool meta = row.set.value != nullptr || row.clear.value != nullptr;
    // Counted in 32 bits, so a map of 65,536 bits ends; the index stored stays 16-bit.
    for (uint32_t bit = 0; bit < count; ++bit) {
        // `only` is matched against the raw bit index here, even for DeviceSmall; applyIndex
        // matches the associated number instead.
        if (only != nullptr && only->count(static_cast<unsigned short>(bit)) == 0) continue;
        const bool set = m_reply.mapBit(offset, bit);
        ValueMap values;
        const unsigned short index = static_cast<unsigned short>(bit);
        values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(index);
        if (row.association != Association::None)
            values[Common::string(Composite::ATTR_NAME_ASSOCIATION)] =
                Core::AttributeValue(association(row.association, index));
        const bool made = meta ? storeOutcome(values, row.metaName, set ? row.set : row.clear) : set;
        if (made)
            DiagnosticTree::appendNode(DiagnosticTree::findComposite(m_structure, row.member),
                                       Composite::ATTR_NAME_BIT_POSITION, values);
    }
}

unsigned short Section::associatedNumber(Association kind, unsigned short index) const {
    return kind == Association::DeviceSmall ? shiftedDeviceNumber(index, m_device) : index;
}

void Section::applyIndex(const IndexRow& row, uint64_t offset, uint32_t count, unsigned short numberOffset,
                         const std::set<unsigned short>* only) {
    for (uint32_t element = 0; element < count; ++element) {
        // Widened before multiplying so the product cannot wrap in 32 bits. Element 3 of width 4
        // at offset 100 starts at 112.
        const uint64_t start = offset + static_cast<uint64_t>(element) * row.elementWidth;
        // Elements lie one after another, so once one does not fit, later ones do not either.
        // Passing also bounds `start` by the 32-bit reply length, which makes the narrowing below
        // lossless.
        if (!m_reply.holds(start, row.elementWidth)) return;
        const Field field = {static_cast<unsigned int>(start), row.elementWidth};
        const uint64_t value = m_reply.value(field);
        // Reply::value gives 0 for fields wider than eight bytes, so NonZero needs elements of at
        // most eight.
        if (row.selection == Selection::NonZero && value == 0) continue;
        const unsigned short index = static_cast<unsigned short>(element);
        // Wraps in 16 bits: element 2 with numberOffset 5 gives 65533. The node still shows the
        // raw element index; the shifted number serves the filter and the association.
        const unsigned short number = static_cast<unsigned short>(index - numberOffset);
        if (only != nullptr && only->count(associatedNumber(row.association, number)) == 0) continue;
        ValueMap values;
        values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(index);
        if (row.association != Association::None)
            values[Common::string(Composite::ATTR_NAME_ASSOCIATION)] =
                Core::AttributeValue(association(row.association, static_cast<unsigned short>(index - numberOffset)));
        const NodePtr node = DiagnosticTree::appendNode(DiagnosticTree::findComposite(m_structure, row.member),
                                                        Composite::ATTR_NAME_INDEX, values);
        for (std::size_t b = 0; b < row.bitCount; ++b) {
            const BitRow& bit = row.bits[b];
            // Row offsets count from the element's first byte: offset 1 in an element at 100 reads
            // byte 101.
            const Field within = {field.offset + bit.field.offset, bit.field.width};
            if (m_reply.holds(within)) applyBit(bit, m_reply.value(within), node);
        }
    }
}

ExtendedPart Section::appendExtended(const ExtendedMember& member, uint32_t size) {
    const uint64_t offset = m_reply.value(member.offsetField);
    // All or nothing: 17 bytes at offset 500 need a reply of at least 517 bytes. With 516 the size
    // becomes 0, which present() reports as absent.
    const ExtendedPart part = m_reply.holds(offset, size)
                                  ? ExtendedPart{static_cast<unsigned int>(offset), static_cast<unsigned int>(size)}
                                  : ExtendedPart{static_cast<unsigned int>(offset), 0};
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_TYPE)] = text(member.type);
    values[Common::string(Composite::ATTR_NAME_SIZE)] = Core::AttributeValue(part.size);
    // The offset is stored in a type as wide as a two-byte offset member, or as an unsigned int
    // for other widths.
    if (member.offsetField.width == 2)
        values[Common::string(Composite::ATTR_NAME_OFFSET)] = Core::AttributeValue(static_cast<unsigned short>(offset));
    else
        values[Common::string(Composite::ATTR_NAME_OFFSET)] = Core::AttributeValue(static_cast<unsigned int>(offset));
    values[Common::string(Composite::ATTR_NAME_NAME)] = text(member.name);
    Common::string shown;
    if (part.present()) {
        const unsigned char* bytes = m_reply.bytes() + part.offset;
        switch (member.elementWidth) {
            case 2:
                shown = toNumberTypeProxyWithSize(reinterpret_cast<const unsigned short*>(bytes), part.size);
                break;
            case 4:
                shown = toNumberTypeProxyWithSize(reinterpret_cast<const unsigned int*>(bytes), part.size);
                break;
            case 8:
                shown = toNumberTypeProxyWithSize(reinterpret_cast<const unsigned long long*>(bytes), part.size);
                break;
            default:
                shown = toNumberTypeProxyWithSize(bytes, part.size);
                break;
        }
    }
    // For a part that does not fit this is an empty string; the node is still appended, with the
    // offset that was read and size 0.
    values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(shown);
    DiagnosticTree::appendNode(m_structure, Composite::ATTR_NAME_MEMBER, values);
    return part;
}

void Section::storeValue(const char* member, const char* key, const Core::AttributeValue& value) {
    DiagnosticTree::storeValue(DiagnosticTree::findComposite(m_structure, member), key, value);
}

void Section::storeMeta(const char* member, const char* metaName, const Core::AttributeValue& value) {
    storeValue(member, Composite::ATTR_NAME_META_VALUE,
               Core::AttributeValue(Core::Attribute(Common::string(metaName), value)));
}

void Section::storeStatus(const char* member, const char* status) {
    storeValue(member, Composite::ATTR_NAME_STATUS, text(status));
}

// The index is stored under the value name first, so `key` must be a different name or it would
// replace the index.
void Section::appendIndex(const char* member, unsigned short index, const char* key,
                          const Core::AttributeValue& value) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(index);
    values[Common::string(key)] = value;
    DiagnosticTree::appendNode(DiagnosticTree::findComposite(m_structure, member), Composite::ATTR_NAME_INDEX, values);
}

}  // namespace DiagnosticRows
