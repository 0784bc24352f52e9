// The host initiators logged in to a controller that is not in this host, laid out by hand: the
// list's two big-endian counts, then one identifier per initiator the reply holds.
#include "commands/getloggedindevices.h"
#include "commands/typeproxy.h"
#include "common/conversion.h"
#include "diagnostics/commanderror.h"
#include "diagnostics/controllerreportsections.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "schema/storagemodnames.h"

#include <cstring>

namespace ControllerReport {

namespace {

namespace Composite = Interface::DiagnosticMod::AttributeComposite;
using DiagnosticRows::Field;
using DiagnosticRows::MemberField;
using DiagnosticRows::MembersOf;
using DiagnosticTree::ValueMap;

constexpr MembersOf<_LOGGED_IN_DEVICES_BUFFER> kBuffer{};
constexpr MemberField kCount = kBuffer("dwInitiatorCount");
constexpr MemberField kListLength = kBuffer("dwListLength");
constexpr unsigned int kHeaderSize = GetLoggedInDevices::HEADER_LENGTH;
constexpr unsigned int kEntrySize = GetLoggedInDevices::ENTRY_LENGTH;
constexpr unsigned int kWorldWideNameLength = 8;

// The big-endian number of the member; 0 when the reply does not hold it.
unsigned int bigEndianWord(const unsigned char* bytes, unsigned int length, const MemberField& word) {
    const Field& field = word.field;
    // The whole member has to lie inside the reply; a partly received number is given as 0 rather
    // than built from the bytes that did arrive.
    if (field.offset + field.width > length) return 0;
    unsigned int value = 0;
    // The first byte ends up highest: 00 00 01 02 becomes 0x0102, or 258, whatever the byte order
    // of the host.
    for (unsigned int i = 0; i < field.width; ++i) value = (value << 8) | bytes[field.offset + i];
    return value;
}

void appendWord(const NodePtr& structure, const MemberField& word, unsigned int value) {
    const NodePtr member =
        DiagnosticTree::appendMember(structure, "DWORD", Core::AttributeValue(static_cast<int>(word.field.width)),
                                     word.member, toNumberTypeProxy(value));
    DiagnosticTree::storeValue(member, Composite::ATTR_NAME_OFFSET, Core::AttributeValue(word.field.offset));
}

// A world-wide name as sixteen hexadecimal digits, or the identifier's text up to its first zero.
Common::string identifierText(const unsigned char* entry, bool worldWideName) {
    if (worldWideName) return Conversion::arrayToString<unsigned char>(entry, kWorldWideNameLength, "");
    const char* text = reinterpret_cast<const char*>(entry);
    // An identifier that fills its entry has no closing zero, so the scan is bounded by the entry
    // length and cannot run into the next initiator's bytes.
    return Common::string(text, static_cast<unsigned int>(strnlen(text, kEntrySize)));
}

}  // namespace

void appendLoggedInDevices(BMICDevice& device, const NodePtr& root, const Common::string& busType, bool sas) {
    GetLoggedInDevices list(0, 0);
    // A failed command leaves an error entry under the structure's name and ends the section
    // before the result is touched.
    if (!list(device)) {
        DiagnosticTree::appendCommandError(list, "LOGGED_IN_DEVICES_BUFFER", root, nullptr);
        return;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(list.result().get());
    const unsigned int length = list.result().size();
    const NodePtr structure = DiagnosticTree::appendStructure(root, "LOGGED_IN_DEVICES_BUFFER");
    // This is the size of the declared structure, not the number of bytes received.
    DiagnosticTree::storeValue(structure, Composite::ATTR_NAME_SIZE,
                               Core::AttributeValue(static_cast<unsigned int>(sizeof(_LOGGED_IN_DEVICES_BUFFER))));
    // Both numbers are shown as the controller announced them, so the count may be higher than the
    // number of instances appended below.
    appendWord(structure, kCount, bigEndianWord(bytes, length, kCount));
    appendWord(structure, kListLength, bigEndianWord(bytes, length, kListLength));
    ValueMap listValues;
    listValues[Common::string(Composite::ATTR_NAME_TYPE)] = Core::AttributeValue(Common::string("INITIATORID []"));
    // The size is that of one entry, not of the whole list.
    listValues[Common::string(Composite::ATTR_NAME_SIZE)] = Core::AttributeValue(kEntrySize);
    listValues[Common::string(Composite::ATTR_NAME_OFFSET)] = Core::AttributeValue(kHeaderSize);
    listValues[Common::string(Composite::ATTR_NAME_NAME)] = Core::AttributeValue(Common::string("initiatorID"));
    const NodePtr entries = DiagnosticTree::appendNode(structure, Composite::ATTR_NAME_MEMBER_STRUCTURE, listValues);

    // A SAS or Fibre Channel initiator is shown by its 8-byte world-wide name; on another bus the
    // entry is read as text.
    const bool worldWideNames = sas || busType == Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE;
    // Only the entries the reply holds, however many the count announces.
    for (unsigned int i = 0; i < bigEndianWord(bytes, length, kCount) && kHeaderSize + (i + 1) * kEntrySize <= length;
         ++i) {
        // An instance is made only for an entry that lies wholly in the reply, so the bytes read
        // below are inside it. A cut-off last entry is dropped, and a reply too short for the
        // count yields 0 and so no instances.
        ValueMap values;
        // Offsets here count from the first entry, not from the start of the reply: entry 0 is at
        // 0 and entry 1 at kEntrySize. The header is accounted for by the offset on the parent
        // node.
        values[Common::string(Composite::ATTR_NAME_OFFSET)] = Core::AttributeValue(i * kEntrySize);
        const NodePtr instance =
            DiagnosticTree::appendNode(entries, Composite::ATTR_NAME_MEMBER_STRUCTURE_INSTANCE, values);
        const NodePtr member =
            DiagnosticTree::appendMember(instance, "char []", Core::AttributeValue(kEntrySize), "initiatorID",
                                         identifierText(bytes + kHeaderSize + i * kEntrySize, worldWideNames));
        // The identifier is the instance's one member and begins where the instance does.
        DiagnosticTree::storeValue(member, Composite::ATTR_NAME_OFFSET, Core::AttributeValue(0));
    }
}

}  // namespace ControllerReport
