// The serial-output-buffer read: the header words and the ring's text in the order written,
// kept inside the bytes that came back.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <vector>

#include "diagnostics/readserialoutputbuffer.h"

namespace {

void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A buffer as the controller sends it: header words big-endian behind the signature, then the text.
std::vector<uint8_t> serialOutput(const std::string& text, uint32_t wrapped, uint32_t split) {
    // The header fills the first 1024 bytes and the text follows. The length word covers both, so
    // "hello world" gives 1024 + 11 = 0x40B. The split offset counts from the start of the text,
    // and the word at byte 20 stays zero.
    std::vector<uint8_t> bytes(1024 + text.size(), 0);
    putBigEndian(bytes, 0, 2);
    putBigEndian(bytes, 4, 0xA5A55A5A);
    putBigEndian(bytes, 8, static_cast<uint32_t>(bytes.size()));
    putBigEndian(bytes, 12, wrapped);
    putBigEndian(bytes, 16, split);
    putBigEndian(bytes, 24, 0x0BAD0001);
    std::copy(text.begin(), text.end(), bytes.begin() + 1024);
    return bytes;
}

class SerialOutputBuffer : public DiagnosticTest {
protected:
    void SetUp() override {
        DiagnosticTest::SetUp();
        system = Schema::DevicePtr(new ScriptedStorageSystem(script, "KDXS-1"));
        rootPtr->receive(system);
    }
    void answer(const std::vector<uint8_t>& bytes) {
        // The name must match the one given to the storage system, because answers are looked up
        // by device and opcode. The bytes are captured by copy, as the answer runs later, inside
        // read(). A second call replaces the first answer, which the loop over ring cases relies
        // on.
        script.onScsi("KDXS-1", 0x3C,
                      [bytes](SCSIDevice::SCSIRequest& request) { return DeviceScript::reply(request, bytes); });
    }
    Core::OperationReturn read() {
        return system->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadSerialOutputBuffer()));
    }
    // The line of the report's text member.
    std::string textLine(const Core::OperationReturn& result) {
        const std::string dump = dumpReport(result);
        const size_t at = dump.find("    MEMBER NAME=\"bSerialOutput\"");
        // Without a text member the whole dump is returned, so a failed comparison shows what the
        // report held instead.
        return at == std::string::npos ? dump : dump.substr(at);
    }

    Schema::DevicePtr system;
};

TEST_F(SerialOutputBuffer, AnUnwrappedRingShowsItsHeaderAndTheTextUpToTheWritePosition) {
    answer(serialOutput("hello world", 0, 5));
    const Core::OperationReturn result = read();
    EXPECT_TRUE(result);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"SERIAL_OUTPUT_BUFFER\"\n"
        "    MEMBER NAME=\"dwVersion\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000002\"\n"
        "    MEMBER NAME=\"dwSignature\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0xA5A55A5A\"\n"
        "    MEMBER NAME=\"dwLength\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x0000040B\"\n"
        "    MEMBER NAME=\"dwWrapped\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000000\"\n"
        "    MEMBER NAME=\"dwSplitOffset\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000005\"\n"
        "    MEMBER NAME=\"dwLockupValid\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000000\"\n"
        "    MEMBER NAME=\"dwLockupCode\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x0BAD0001\"\n"
        "    MEMBER NAME=\"bSerialOutput\" SIZE=u32:5 TYPE=\"char []\" VALUE=\"hello\"\n",
        dumpReport(result));
}

struct RingCase {
    std::string text;
    uint32_t wrapped;
    uint32_t split;
    std::string shown;
};

// The older part starts behind the first line feed at or after the write position, and the newer
// part, from the start up to that position, follows it. With split 1, the leftover "e4" of a
// partly overwritten line is skipped, "old1\nold2\nli" comes first and "n" completes it to "lin".
TEST_F(SerialOutputBuffer, AWrappedRingStartsAtTheFirstWholeLineAfterTheWritePosition) {
    const RingCase cases[] = {
        {"ne4\nold1\nold2\nli", 1, 3, "old1\nold2\nline4"},
        {"ne4\nold1\nold2\nli", 1, 1, "old1\nold2\nlin"},
        {"", 0, 0, ""},
        {"abcdef", 1, 2, "ab"},             // no line feed after the write position: no older part
        {"abc\ndef", 1, 5000, "abc\ndef"},  // a write position past the text stops at its end
        {"abc\ndef", 0, 5000, "abc\ndef"},
    };
    for (const RingCase& c : cases) {
        answer(serialOutput(c.text, c.wrapped, c.split));
        std::string expected = "    MEMBER NAME=\"bSerialOutput\" SIZE=u32:" + std::to_string(c.shown.size()) +
                               " TYPE=\"char []\" VALUE=\"";
        // The dump escapes a line feed to four characters, while SIZE counts it as the one byte it
        // was.
        for (char ch : c.shown) expected += ch == '\n' ? std::string("\\x0A") : std::string(1, ch);
        EXPECT_EQ(expected + "\"\n", textLine(read())) << c.split;
    }
}

// No answer is set, so the script refuses the request with command status 1, the 0x0001 expected
// here. The refusal goes into the report and the operation itself succeeds. Just the start of the
// dump is compared; the remaining status fields are left open.
TEST_F(SerialOutputBuffer, ARefusedReadLeavesItsRecordAndStillSucceeds) {
    const Core::OperationReturn result = read();
    EXPECT_TRUE(result);
    EXPECT_EQ(0u, dumpReport(result).find("DIAGNOSTIC_DATA\n  STRUCTURE NAME=\"SERIAL_OUTPUT_BUFFER\"\n"
                                          "    ERROR NAME=\"wCommandStatus\" TYPE=\"WORD\" VALUE=\"0x0001\"\n"));
}

TEST_F(SerialOutputBuffer, TheReadIsOfferedEverywhereAndNeverRunByAReenumeration) {
    Operations::ReadSerialOutputBuffer operation;
    EXPECT_EQ("OPERATION_READ_SERIAL_OUTPUT_BUFFER", text(operation.name()));
    EXPECT_EQ(Core::DeviceOperation::TYPE_READ, operation.eType());
    EXPECT_EQ(Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST, operation.typeModifier());
    EXPECT_TRUE(operation.pFilter()->apply(system));
}

}  // namespace
