// Sense decoding checked against an independent decoder, sg3-utils' sg_decode_sense: the codes we
// decode, written back as plain fixed-format sense, must read as the same key and additional
// sense as the original bytes do.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "commands/sensedata.h"

namespace {

const char kDecoder[] = "/usr/bin/sg_decode_sense";

// Passes each byte as a two-digit hex argument: 0x70, 0x00, 0x05 become " 70 00 05" after the
// program's path. Returns all that was printed, or an empty string if the pipe cannot be opened.
std::string runDecoder(const std::vector<unsigned char>& sense) {
    std::string command = kDecoder;
    // Exactly enough for a space, two hex digits and the terminating null.
    char hex[4];
    for (unsigned char byte : sense) {
        std::snprintf(hex, sizeof(hex), " %02x", byte);
        command += hex;
    }
    // Error output is merged in, so a complaint from the decoder appears in the failure message.
    command += " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[256];
    while (std::fgets(chunk, sizeof(chunk), pipe) != nullptr) output += chunk;
    pclose(pipe);
    return output;
}

// The decoder's sense key and additional sense lines, without the format and deferred words.
std::string keyAndAdditionalSense(const std::string& output) {
    const std::string::size_type key = output.find("Sense key:");
    if (key == std::string::npos) return "no sense key in: " + output;
    const std::string::size_type keyEnd = output.find('\n', key);
    // The text kept runs from the key to the end of the following line, or to the end of the
    // output if that line has no line break.
    const std::string::size_type nextEnd = output.find('\n', keyEnd + 1);
    return output.substr(key, nextEnd == std::string::npos ? std::string::npos : nextEnd - key);
}

// Carries over nothing but the three codes, so whatever decodeSense got wrong shows up when the
// decoder reads these bytes. Byte 7 counts the bytes after the first eight: 18 - 8 = 10.
std::vector<unsigned char> plainFixedSense(const SenseData::SenseCodes& codes) {
    std::vector<unsigned char> sense(18, 0);
    sense[0] = 0x70;
    sense[2] = codes.senseKey;
    sense[7] = 10;
    sense[12] = codes.asc;
    sense[13] = codes.ascq;
    return sense;
}

struct SenseCase {
    const char* what;
    std::vector<unsigned char> bytes;
};

// Prints the case name in place of a dump of the vector; it must stay in SenseCase's namespace to
// be found.
void PrintTo(const SenseCase& sense, std::ostream* out) { *out << sense.what; }

class SenseAgainstDecoder : public ::testing::TestWithParam<SenseCase> {
protected:
    // Skipping in SetUp keeps the test body from running, so a machine without the tool reports a
    // skip and not a failure.
    void SetUp() override {
        if (access(kDecoder, X_OK) != 0) GTEST_SKIP() << "sg3-utils is not installed";
    }
};

// Both texts come from the same external program, one for the original bytes and one for our codes
// written back. The int casts in the message make the codes print as numbers and not as
// characters.
TEST_P(SenseAgainstDecoder, SameKeyAscAndAscq) {
    const std::vector<unsigned char>& bytes = GetParam().bytes;
    const SenseData::SenseCodes codes = SenseData::decodeSense(bytes.data(), static_cast<unsigned int>(bytes.size()));
    const std::string expected = keyAndAdditionalSense(runDecoder(bytes));
    const std::string decoded = keyAndAdditionalSense(runDecoder(plainFixedSense(codes)));
    EXPECT_EQ(expected, decoded) << "decoded key " << int(codes.senseKey) << " ASC " << int(codes.asc) << " ASCQ "
                                 << int(codes.ascq);
}

// keyByte is the whole of byte 2, flags included: 0xE8 is key 8 below three flag bits.
std::vector<unsigned char> fixed(unsigned char responseCode, unsigned char keyByte, unsigned char asc,
                                 unsigned char ascq) {
    std::vector<unsigned char> sense(18, 0);
    sense[0] = responseCode;
    sense[2] = keyByte;
    sense[7] = 10;
    sense[12] = asc;
    sense[13] = ascq;
    return sense;
}

// The header is eight bytes and its last byte counts the descriptor bytes that follow, so the case
// with 12 of them has 12 there and 20 bytes in all. The cast limits descriptors to 255 bytes.
std::vector<unsigned char> descriptor(unsigned char responseCode, unsigned char keyByte, unsigned char asc,
                                      unsigned char ascq, std::vector<unsigned char> descriptors = {}) {
    std::vector<unsigned char> sense = {
        responseCode, keyByte, asc, ascq, 0, 0, 0, static_cast<unsigned char>(descriptors.size())};
    for (unsigned char byte : descriptors) sense.push_back(byte);
    return sense;
}

// Response codes 0x71 and 0x73 mark deferred errors but are written back as 0x70, which is why
// only the key and additional sense lines are compared. 0xF0 is 0x70 with the top bit set, so the
// decoding must mask that bit to recognise the format.
INSTANTIATE_TEST_SUITE_P(
    SenseBytes, SenseAgainstDecoder,
    ::testing::Values(SenseCase{"FixedIllegalRequestInvalidFieldInCdb", fixed(0x70, 0x05, 0x24, 0x00)},
                      SenseCase{"FixedInvalidFieldInParameterList", fixed(0x70, 0x05, 0x26, 0x00)},
                      SenseCase{"FixedUnitAttentionPowerOn", fixed(0x70, 0x06, 0x29, 0x00)},
                      SenseCase{"FixedNotReadyBecomingReady", fixed(0x70, 0x02, 0x04, 0x01)},
                      SenseCase{"FixedDeferredAborted", fixed(0x71, 0x0B, 0x47, 0x00)},
                      SenseCase{"FixedValidInformationMediumError", fixed(0xF0, 0x03, 0x11, 0x00)},
                      SenseCase{"FixedFlagBitsAboveKey", fixed(0x70, 0xE8, 0x00, 0x02)},
                      SenseCase{"FixedVendorSpecificAsc", fixed(0x70, 0x05, 0x80, 0x81)},
                      SenseCase{"FixedMiscompare", fixed(0x70, 0x0E, 0x1D, 0x00)},
                      SenseCase{"DescriptorInvalidFieldInCdb", descriptor(0x72, 0x05, 0x24, 0x00)},
                      SenseCase{"DescriptorBusReset", descriptor(0x72, 0x06, 0x29, 0x02)},
                      SenseCase{"DescriptorDeferredOverlapped", descriptor(0x73, 0x0B, 0x4E, 0x00)},
                      SenseCase{"DescriptorRecovered", descriptor(0x72, 0x01, 0x17, 0x01)},
                      SenseCase{"DescriptorVendorSpecificAsc", descriptor(0x72, 0x05, 0xC0, 0x12)},
                      SenseCase{"DescriptorWithInformation",
                                descriptor(0x72, 0x03, 0x11, 0x00,
                                           {0x00, 0x0A, 0x80, 0x00, 0, 0, 0, 0, 0, 0x12, 0x34, 0x56})},
                      SenseCase{"DescriptorNotReadyManualIntervention", descriptor(0x72, 0x02, 0x04, 0x03)}),
    [](const ::testing::TestParamInfo<SenseCase>& info) { return std::string(info.param.what); });

// The layouts' byte positions, independent of any decoder.
TEST(SenseLayout, DescriptorFormatIsNotReadAsFixed) {
    const unsigned char sense[] = {0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0};
    const SenseData::SenseCodes codes = SenseData::decodeSense(sense, sizeof(sense));
    EXPECT_EQ(0x05, codes.senseKey);
    EXPECT_EQ(0x24, codes.asc);
    EXPECT_EQ(0x00, codes.ascq);
}

// Length 13 ends right after ASC in byte 12, so the 0x07 in byte 13 must not be seen; length 1
// leaves only the response code. The array really holds all 18 bytes, so reading past the length
// would show as a nonzero code.
TEST(SenseLayout, BytesPastTheLengthReadAsZero) {
    const unsigned char sense[18] = {0x70, 0, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x29, 0x07};
    SenseData::SenseCodes codes = SenseData::decodeSense(sense, 13);
    EXPECT_EQ(0x06, codes.senseKey);
    EXPECT_EQ(0x29, codes.asc);
    EXPECT_EQ(0x00, codes.ascq);
    codes = SenseData::decodeSense(sense, 1);
    EXPECT_EQ(0, codes.senseKey);
    EXPECT_EQ(0, codes.asc);
}

}  // namespace
