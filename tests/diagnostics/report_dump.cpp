/*
 * Turns a report tree into plain text that tests can compare. dumpNode() writes one line per node,
 * indented by depth, with the node's attributes after its name, and then descends into the
 * children. dumpMap() and dumpValue() call each other, so nested maps and pairs unfold to any
 * depth. Numbers carry their type, which keeps a u16 and an i32 of equal value apart.
 */
#include "tests/diagnostics/report_dump.h"

#include <cstdio>

#include "common/ctlany.h"
#include "common/ctlsharedptr.h"

namespace {

typedef Common::shared_ptr<Core::AttributeComposite> NodePtr;

// Reads the value as T, wraps the result again and compares it with the original, so a value of
// another type does not match.
template <class T>
bool holds(const Core::AttributeValue& value) {
    return Common::Any(value.any().value<T>()) == value.any();
}

std::string withoutPrefix(const Common::string& name) {
    const std::string text(name.c_str(), name.size());
    const std::string prefix = "ATTR_NAME_";
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

// Escapes quotes, backslashes and bytes outside printable ASCII, so a dumped text cannot break its
// line or end its quotes early. A quote becomes \x22.
std::string quoted(const Common::string& text) {
    std::string out = "\"";
    for (unsigned int i = 0; i < text.size(); ++i) {
        // Without the unsigned type, bytes from 0x80 up could turn negative and print as more than
        // two hex digits.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out + "\"";
}

template <class T>
std::string number(const char* type, const Core::AttributeValue& value) {
    return std::string(type) + ":" + std::to_string(value.any().value<T>());
}

std::string dumpMap(const Core::AttributeMap& values) {
    std::string out;
    for (Core::AttributeMap::const_iterator it = values.begin(); it != values.end(); ++it) {
        if (!out.empty()) out += " ";
        out += withoutPrefix(it->first) + "=" + dumpValue(it->second);
    }
    return out;
}

void dumpNode(const Core::AttributeComposite& node, int depth, bool members, std::string& out) {
    out += std::string(2 * depth, ' ') + withoutPrefix(node.first);
    const Core::AttributeMap values = node.second.any().value<Core::AttributeMap>();
    if (!values.empty()) out += " " + dumpMap(values);
    out += "\n";
    const bool structure = withoutPrefix(node.first) == "STRUCTURE";
    for (Core::AttributeComposite::ChildIterator child = node.beginChild(); child != node.endChild(); ++child) {
        // Only direct children of a STRUCTURE are filtered, and ERROR records stay, so a short
        // dump still shows a failed read.
        if (structure && !members && withoutPrefix((*child)->first) != "ERROR") continue;
        dumpNode(**child, depth + 1, members, out);
    }
}

}  // namespace

// Tries one type after another; a value of none of these types prints as unset.
std::string dumpValue(const Core::AttributeValue& value) {
    if (holds<Common::string>(value)) return quoted(value.any().value<Common::string>());
    if (holds<const char*>(value)) return quoted(Common::string(value.any().value<const char*>()));
    if (holds<unsigned char>(value)) return number<unsigned char>("u8", value);
    if (holds<unsigned short>(value)) return number<unsigned short>("u16", value);
    if (holds<unsigned int>(value)) return number<unsigned int>("u32", value);
    if (holds<int>(value)) return number<int>("i32", value);
    if (holds<unsigned long long>(value)) return number<unsigned long long>("u64", value);
    if (holds<Core::AttributeMap>(value)) return "{" + dumpMap(value.any().value<Core::AttributeMap>()) + "}";
    if (holds<Core::Attribute>(value)) {
        const Core::Attribute pair = value.any().value<Core::Attribute>();
        return "<" + quoted(pair.first) + " " + dumpValue(pair.second) + ">";
    }
    return "(unset)";
}

std::string dumpReport(const Core::AttributeComposite& root, bool members) {
    std::string out;
    dumpNode(root, 0, members, out);
    return out;
}

std::string dumpReport(const Core::OperationReturn& result, bool members) {
    const NodePtr root = result.getPublicValueFor("ATTR_NAME_DIAGNOSTIC_DATA").any().value<NodePtr>();
    // A result without a report gives a fixed text instead of dereferencing null.
    if (root.get() == nullptr) return "(no report)";
    return dumpReport(*root, members);
}
