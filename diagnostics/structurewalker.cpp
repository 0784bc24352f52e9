// Lays a controller structure out member by member under a node of the diagnostic tree.
#include "commands/structureproxy.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/diagnostictree.h"

#include <cstdint>

namespace DiagnosticTree {

namespace {

namespace Composite = Interface::DiagnosticMod::AttributeComposite;

// The leading space belongs to the suffix, so cutting it from "WORD []" leaves "WORD" with no
// trailing blank.
const char kArraySuffix[] = " []";
// sizeof counts the terminating null, hence the subtraction: 4 - 1 = 3 characters to cut.
const unsigned int kArraySuffixLength = sizeof(kArraySuffix) - 1;

bool isReserved(const Common::string& type) { return type == "RESERVED" || type == "RESERVED []"; }

// A type without the suffix is returned unchanged, which lets a single structure and an array of
// them share one path.
Common::string elementTypeOf(const Common::string& type) {
    if (type.find(kArraySuffix) == Common::string::npos) return type;
    return type.substr(0, type.size() - kArraySuffixLength);
}

ValueMap memberValues(const Common::string& type, unsigned int size, unsigned int offset, const char* name) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_TYPE)] = Core::AttributeValue(type);
    values[Common::string(Composite::ATTR_NAME_SIZE)] = Core::AttributeValue(size);
    values[Common::string(Composite::ATTR_NAME_OFFSET)] = Core::AttributeValue(offset);
    values[Common::string(Composite::ATTR_NAME_NAME)] = Core::AttributeValue(Common::string(name));
    return values;
}

// Adds one instance node per element and walks each in turn. A single structure comes out as one
// instance at offset 0.
void walkElements(const Common::string& type, const unsigned char* member, unsigned int size, const NodePtr& node) {
    const Common::string elementType = elementTypeOf(type);
    // Only the size is asked of this proxy, so it gets no buffer.
    const unsigned int elementSize = StructureProxy(elementType.c_str(), nullptr).getStructureSize();
    // A size of zero would make the division below divide by zero; the member's node then stays
    // without instances.
    if (elementSize == 0) return;
    // Whole elements only: 20 bytes of 8-byte elements give 2, and the last 4 bytes are not shown.
    const unsigned int count = size / elementSize;
    for (unsigned int index = 0; index < count; ++index) {
        ValueMap values;
        values[Common::string(Composite::ATTR_NAME_OFFSET)] = Core::AttributeValue(index * elementSize);
        NodePtr instance = appendNode(node, Composite::ATTR_NAME_MEMBER_STRUCTURE_INSTANCE, values);
        // The nested walk gets the element's own start and size, so offsets inside it count from
        // the element.
        walkStructure(elementType.c_str(), member + index * elementSize, elementSize, instance);
    }
}

}  // namespace

void walkStructure(const char* structure, const unsigned char* buffer, unsigned int length, const NodePtr& node) {
    // The proxy only reads through the pointer.
    StructureProxy proxy(structure, const_cast<unsigned char*>(buffer));
    // The declared size of the structure, which may exceed the length of the reply.
    storeValue(node, Composite::ATTR_NAME_SIZE, Core::AttributeValue(proxy.getStructureSize()));
    const Common::list<const char*> names = proxy.memberNameList();
    for (Common::list<const char*>::const_iterator name = names.begin(); name != names.end(); ++name) {
        Common::string type;
        unsigned int size = 0;
        unsigned int offset = 0;
        bool isStructure = false;
        proxy.MemberInfo(*name, type, size, offset, isStructure);
        // A member that ends past the buffer is left out whole, and the loop goes on to the rest.
        // The sum is made in 64 bits because in 32 it could wrap: 0xFFFFFFFC + 8 would come out as
        // 4 and pass.
        if (static_cast<std::uint64_t>(offset) + size > length) continue;
        if (isStructure) {
            NodePtr member =
                appendNode(node, Composite::ATTR_NAME_MEMBER_STRUCTURE, memberValues(type, size, offset, *name));
            walkElements(type, buffer + offset, size, member);
        } else if (!isReserved(type)) {
            ValueMap values = memberValues(type, size, offset, *name);
            values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(proxy.read(*name));
            appendNode(node, Composite::ATTR_NAME_MEMBER, values);
        }
    }
}

}  // namespace DiagnosticTree
