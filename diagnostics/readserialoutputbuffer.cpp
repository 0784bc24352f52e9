/*
 * Reads the controller's console ring and reports it as one text in writing order. The visit
 * starts a report and sends the read; a failure leaves an error record in place of the structure
 * node. On success it lists the header words as they came, then passes the same buffer to
 * unrolledText. That helper takes the end, the write position and the wrapped flag from the
 * header, and clamps both positions to the delivered bytes before it uses them.
 */
#include "diagnostics/readserialoutputbuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "commands/readsob.h"
#include "commands/typeproxy.h"
#include "diagnostics/commanderror.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/diagnostictree.h"
#include "schema/storagesystem.h"

namespace Operations {

namespace {

using DiagnosticTree::appendMember;
using DiagnosticTree::NodePtr;
using DiagnosticTree::ValueMap;

const unsigned int kTextStart = ReadSOB::HEADER_LENGTH;
const char* const kHeaderWords[] = {"dwVersion",     "dwSignature",   "dwLength",    "dwWrapped",
                                    "dwSplitOffset", "dwLockupValid", "dwLockupCode"};
// These index kHeaderWords as well as the buffer, so they must follow its order.
const std::size_t kLengthWord = 2;
const std::size_t kWrappedWord = 3;
const std::size_t kSplitOffsetWord = 4;

uint32_t headerWord(const unsigned char* buffer, std::size_t word) {
    uint32_t value;
    std::memcpy(&value, buffer + 4 * word, sizeof value);
    return value;
}

// The ring's text, oldest first. The header's end and write position are kept inside the bytes
// that came back. A wrapped ring starts at the first whole line after the write position.
Common::string unrolledText(const unsigned char* buffer, unsigned int delivered) {
    if (delivered <= kTextStart) return Common::string();
    // The header's length counts from the start of the buffer, header included. As delivered is
    // above kTextStart here, the end lands between the two.
    const uint64_t end = std::min<uint64_t>(std::max<uint64_t>(headerWord(buffer, kLengthWord), kTextStart), delivered);
    // The offset counts from the start of the text. The 64-bit sum keeps an offset near the 32-bit
    // limit from wrapping round to a small position.
    const uint64_t split =
        std::min<uint64_t>(kTextStart + static_cast<uint64_t>(headerWord(buffer, kSplitOffsetWord)), end);
    const char* text = reinterpret_cast<const char*>(buffer);
    if (headerWord(buffer, kWrappedWord) == 0)
        return Common::string(text + kTextStart, static_cast<unsigned int>(split - kTextStart));
    // The line at the write position may have lost its beginning, so it is dropped: "cd", newline,
    // "ef" after the split yields "ef". With no newline the older part is empty.
    uint64_t older = split;
    while (older < end && buffer[older] != '\n') ++older;
    if (older < end) ++older;
    return Common::string(text + older, static_cast<unsigned int>(end - older)) +
           Common::string(text + kTextStart, static_cast<unsigned int>(split - kTextStart));
}

}  // namespace

ReadSerialOutputBuffer::ReadSerialOutputBuffer() : NamedOperation(TYPE_MODIFIER_ON_REQUEST) {}

ReadSerialOutputBuffer::~ReadSerialOutputBuffer() {}

Common::shared_ptr<Core::Filter> ReadSerialOutputBuffer::pFilterImpl() const {
    return Core::makeFilter([](Core::Device&) -> const char* { return nullptr; });
}

Core::OperationReturn ReadSerialOutputBuffer::visit(Schema::StorageSystem& device) {
    Core::OperationReturn result;
    const NodePtr root = DiagnosticTree::beginReport(result);
    ReadSOB read;
    if (!read(static_cast<SCSIDevice&>(device))) {
        DiagnosticTree::appendCommandError(read, "SERIAL_OUTPUT_BUFFER", root, nullptr);
        return result;
    }
    const unsigned char* buffer = read.pBuffer();
    const NodePtr structure = DiagnosticTree::appendStructure(root, "SERIAL_OUTPUT_BUFFER");
    for (std::size_t word = 0; word < sizeof kHeaderWords / sizeof kHeaderWords[0]; ++word)
        appendMember(structure, "DWORD", 4u, kHeaderWords[word], toNumberTypeProxy(headerWord(buffer, word)));
    const Common::string text = unrolledText(buffer, read.length());
    appendMember(structure, "char []", text.size(), "bSerialOutput", text);
    return result;
}

}  // namespace Operations
