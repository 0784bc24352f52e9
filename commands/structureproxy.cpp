/*
 * Gives access by name to the members of a structure lying in a raw buffer. The constructor
 * resolves the structure name to an index once; later calls scan the shared member table for
 * entries with that index and take offset, size and type name from the match. The type name then
 * selects a proxy that converts between bytes and text, with a hexadecimal proxy standing in where
 * no type is registered. Reads and writes work directly on the caller's buffer, so a written
 * member is seen by the next read.
 */
#include "commands/structureproxy.h"

#include "commands/structurestore.h"
#include "commands/typeproxyfactory.h"

namespace {

// Initial index of a proxy whose structure has not been found. As the largest 32-bit value it
// fails the comparison with structureInstanceCount, so it is not used to index the table.
const unsigned int kNoStructure = 0xFFFFFFFFu;
const char kArraySuffix[] = " []";
// sizeof also counts the terminating zero: 4 bytes minus 1 gives the 3 characters of the suffix.
const unsigned int kArraySuffixLength = sizeof(kArraySuffix) - 1;

// The length test must come first, because the subtraction is unsigned and would wrap for a type
// name shorter than 3 characters. For "BYTE []" the size is 7, so the comparison starts at
// position 4.
bool endsWithArraySuffix(const Common::string& type) {
    return type.size() >= kArraySuffixLength && type.substr(type.size() - kArraySuffixLength) == kArraySuffix;
}

// The proxy registered for the type name, or the byte fallback.
void readThroughProxy(const MemberInstance& entry, const unsigned char* bytes, Common::string& text) {
    // The shared pointer holds the proxy for the duration of the call. The lookup uses the full
    // stored name, including an array suffix, so an array can have a different proxy from its
    // element type.
    Common::shared_ptr<TypeProxy> proxy = TypeProxyFactory().find(entry.typeName);
    if (proxy.get() != nullptr)
        proxy->Read(bytes, entry.size, text);
    else
        HexTypeProxy().Read(bytes, entry.size, text);
}

}  // namespace

// Keeps the buffer pointer without checking it. The buffer has to cover the whole structure, since
// reads and writes add the table's offsets to it with no bounds check.
StructureProxy::StructureProxy(const char* structure, unsigned char* buffer)
    : m_structureIndex(kNoStructure), m_buffer(buffer) {
    findStructureIndex(structure, m_structureIndex);
}

// The range check covers a name that was not found: its index lies past the table, and the size is
// reported as 0 instead of reading a missing entry.
unsigned int StructureProxy::getStructureSize() {
    return m_structureIndex < structureInstanceCount ? structureInstances[m_structureIndex].size : 0;
}

// Returns the names in table order. The whole table is scanned, so the entries of one structure
// need not stand together, and an unknown structure yields an empty list.
Common::list<const char*> StructureProxy::memberNameList() const {
    Common::list<const char*> names;
    for (unsigned int position = 0; position < memberInstanceCount; ++position) {
        if (memberInstances[position].structureIndex == m_structureIndex)
            names.push_back(memberInstances[position].name);
    }
    return names;
}

// Stops at the first match, so a duplicate name within one structure would resolve to the earlier
// entry. The position is left alone when nothing matches; callers must test the result before
// using it.
bool StructureProxy::findMember(const char* member, unsigned int& position) const {
    for (unsigned int candidate = 0; candidate < memberInstanceCount; ++candidate) {
        const MemberInstance& entry = memberInstances[candidate];
        // The name alone is not enough: bMemoryState and reserved1, for instance, occur in several
        // structures at different offsets.
        if (entry.structureIndex == m_structureIndex && sameStructureName(entry.name, member)) {
            position = candidate;
            return true;
        }
    }
    return false;
}

// Reports a type name the caller can act on: the stored name for a nested structure or a type with
// a registered proxy, otherwise the name of the hexadecimal proxy. Since an unknown member changes
// no output, callers should set the outputs to known values beforehand.
void StructureProxy::MemberInfo(const char* member, Common::string& type, unsigned int& size, unsigned int& offset,
                                bool& isStructure) const {
    unsigned int position = 0;
    if (!findMember(member, position)) return;
    const MemberInstance& entry = memberInstances[position];
    const Common::string storedType(entry.typeName);
    // An array of structures is recognised by its element type, so the suffix is dropped for the
    // structure lookup only. A stored "LOCAL_NVRAM_ERROR []" has 20 characters, and the first 17
    // are looked up.
    const Common::string elementType =
        endsWithArraySuffix(storedType) ? storedType.substr(0, storedType.size() - kArraySuffixLength) : storedType;
    // Needed only as an output for the lookup; whether the name was found is what counts.
    unsigned int nestedIndex = 0;
    isStructure = findStructureIndex(elementType.c_str(), nestedIndex);
    // Being a structure is enough to keep the stored name, even without a proxy, so a caller can
    // go on to open the nested structure. Reading such a member as text still uses the hexadecimal
    // fallback.
    if (isStructure || TypeProxyFactory().find(storedType).get() != nullptr)
        type = storedType;
    else
        type = HexTypeProxy().name();
    // This is the size of the whole member, so for an array it covers all elements together, not
    // one.
    size = entry.size;
    offset = entry.offset;
}

// An empty result can mean an unknown member, but a proxy may also produce empty text; use
// memberNameList or MemberInfo to tell whether the member exists.
Common::string StructureProxy::read(const char* member) const {
    Common::string text;
    unsigned int position = 0;
    if (!findMember(member, position)) return text;
    const MemberInstance& entry = memberInstances[position];
    readThroughProxy(entry, m_buffer + entry.offset, text);
    return text;
}

// Changes the buffer only; sending it to the controller is up to the caller. An unknown member is
// ignored without any report.
void StructureProxy::Write(const char* member, const Common::string& text) {
    unsigned int position = 0;
    if (!findMember(member, position)) return;
    const MemberInstance& entry = memberInstances[position];
    // Chosen by the same rule as for reading, so the text is parsed by the same proxy type that
    // formats it. A change to the fallback in one place has to be made in the other too.
    Common::shared_ptr<TypeProxy> proxy = TypeProxyFactory().find(entry.typeName);
    if (proxy.get() != nullptr)
        proxy->Write(m_buffer + entry.offset, entry.size, text);
    else
        HexTypeProxy().Write(m_buffer + entry.offset, entry.size, text);
}
