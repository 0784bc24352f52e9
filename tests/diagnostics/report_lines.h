// Canned replies and the report lines the report tests expect of them: replies built byte by
// byte, a member's children and a report's structures as dump lines, and the lines of the common
// row forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/operationreturn.h"
#include "diagnostics/diagnostictree.h"
#include "tests/diagnostics/report_dump.h"

inline std::vector<uint8_t> zeros(size_t length) { return std::vector<uint8_t>(length, 0); }

// The low `width` bytes of the value, little-endian, at `offset`.
inline void put(std::vector<uint8_t>& bytes, unsigned int offset, uint32_t value, unsigned int width) {
    for (unsigned int i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Each child of the member as its own dump line.
inline std::vector<std::string> childLines(const DiagnosticTree::NodePtr& structure, const char* member) {
    std::vector<std::string> out;
    const DiagnosticTree::NodePtr node = DiagnosticTree::findComposite(structure, member);
    for (auto child = node->beginChild(); child != node->endChild(); ++child) {
        const std::string dump = dumpReport(**child);
        out.push_back(dump.substr(0, dump.find('\n')));
    }
    return out;
}

// The names of the structures (or their records) under the report's root, in order.
inline std::vector<std::string> structureNames(const Core::OperationReturn& result) {
    std::vector<std::string> out;
    const std::string dump = dumpReport(result);
    const std::string mark = "  STRUCTURE NAME=\"";
    for (size_t start = 0; start < dump.size();) {
        const size_t end = dump.find('\n', start);
        const std::string line = dump.substr(start, end - start);
        if (line.rfind(mark, 0) == 0)
            out.push_back(line.substr(mark.size(), line.find('"', mark.size()) - mark.size()));
        start = end + 1;
    }
    return out;
}

// A flag bit's row: its number, meta value and status.
inline std::string flagLine(int bit, const char* metaName, const char* metaValue, const char* status = nullptr) {
    return "BIT_POSITION META_VALUE=<\"" + std::string(metaName) + "\" \"" + metaValue + "\">" +
           (status != nullptr ? " STATUS=\"" + std::string(status) + "\"" : std::string()) +
           " VALUE=i32:" + std::to_string(bit);
}

// A drive-map bit's row: its index and the device number it names.
inline std::string driveBitLine(unsigned int index, unsigned int number) {
    return "BIT_POSITION ASSOCIATION={DEVICE_NUMBER=u16:" + std::to_string(number) +
           "} VALUE=u16:" + std::to_string(index);
}
