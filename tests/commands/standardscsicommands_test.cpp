// Standard SCSI queries and transfers against a device that records each request and answers prepared data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/modesense10.h"
#include "commands/standardscsicommands.h"
#include "commands/volumeidentification.h"
#include "commands/vpdpage83.h"

namespace standardscsicommands_test {

// One request as the device saw it. The outgoing bytes are copied because the command and its
// buffer may be gone when a test looks; the buffer pointer is kept only to be compared with null
// and must not be followed.
struct SeenRequest {
    std::string cdb;  // hexadecimal, upper case
    uint32_t transferType;
    const void* buffer;
    uint32_t bufferLength;
    std::vector<uint8_t> dataOut;
};

// A device that gives the same answer to each request until a test changes it. Success depends on
// scsiStatus alone; commandStatus is passed on but does not turn the result into a failure.
class AnsweringDevice : public SCSIDevice {
public:
    std::vector<uint8_t> answer;  // copied into the buffer of a data-in request, as far as it fits
    uint8_t scsiStatus = 0;
    uint16_t commandStatus = 0;
    std::vector<SeenRequest> seen;

    uint32_t bufferSizeLimit() const override { return 0; }
    bool rescanScsiBus() const override { return false; }
    // The interface makes sending const, so the recording goes through mutableSelf(). The buffer
    // is filled whatever the status is, which lets a test check that a command ignores data
    // delivered with a failure.
    bool sendSCSICommand(SCSIRequest& request) const override {
        std::string cdb;
        char hex[3];
        for (uint8_t i = 0; i < request.cdbLength; ++i) {
            std::snprintf(hex, sizeof(hex), "%02X", request.cdb[i]);
            cdb += hex;
        }
        const uint8_t* data = static_cast<const uint8_t*>(request.buffer);
        std::vector<uint8_t> dataOut;
        // Transfer type 2 carries data to the device and 0 brings data back; a request without
        // data uses 4.
        if (request.transferType == 2 && data != nullptr) dataOut.assign(data, data + request.bufferLength);
        mutableSelf().seen.push_back(
            SeenRequest{cdb, request.transferType, request.buffer, request.bufferLength, dataOut});
        // The copy stops at the shorter of the answer and the buffer. Buffer bytes past a short
        // answer keep what the command put there.
        if (request.transferType == 0 && request.buffer != nullptr && !answer.empty())
            std::memcpy(request.buffer, answer.data(), std::min<size_t>(answer.size(), request.bufferLength));
        request.scsiStatus = scsiStatus;
        request.commandStatus = commandStatus;
        request.senseLength = 0;
        return scsiStatus == 0;
    }

private:
    // Casting const away is defined here only because the tests declare their devices as non-const
    // objects.
    AnsweringDevice& mutableSelf() const { return const_cast<AnsweringDevice&>(*this); }
};

// One command and the request it must produce. The command is held as a factory, so it is built
// when its test runs and not when the table is set up.
struct CdbCase {
    const char* name;
    std::function<ScsiCommand*()> make;
    const char* cdb;
    uint32_t transferType;
    uint32_t bufferLength;
};

// Targets for the commands in the table below. They live at namespace scope because the factories
// capture nothing and the records must outlast the commands that refer to them.
_StandardInquiry g_inquiry;
_VPD_PAGE_80 g_serialPage;
_VolumeIdentifier g_volume;
_READ_WRITE_512_BUFFER g_block;
// Only six values are given; the other six of the 12 bytes are zero.
const unsigned char g_modeParameters[12] = {0, 0, 0x10, 0, 0x0F, 0x0E};

class StandardCdb : public ::testing::TestWithParam<CdbCase> {};

TEST_P(StandardCdb, IsSentAsTheCommandSetDefinesIt) {
    AnsweringDevice device;
    // The command's own result is not checked, because the device has no data to answer with and
    // only the request matters here.
    std::unique_ptr<ScsiCommand> command(GetParam().make());
    (*command)(device);
    ASSERT_EQ(device.seen.size(), 1u);
    EXPECT_EQ(device.seen[0].cdb, GetParam().cdb);
    EXPECT_EQ(device.seen[0].transferType, GetParam().transferType);
    EXPECT_EQ(device.seen[0].bufferLength, GetParam().bufferLength);
    // The buffer must be null exactly when the length is 0, so a command without data passes no
    // stray pointer.
    EXPECT_EQ(device.seen[0].buffer == nullptr, GetParam().bufferLength == 0);
}

// The length in each CDB has to agree with the buffer length beside it: 0x5F is 95, 0x9D is 157
// and 0xFC00 is 64512. A read carries its block address in bytes 2 to 5, high byte first, and a
// block count of 1; the address 0x01020304 shows a swapped byte order, and 0xFFFFFFFF shows that
// all 32 bits are sent.
INSTANTIATE_TEST_SUITE_P(
    Commands, StandardCdb,
    ::testing::Values(
        CdbCase{"TestUnitReady", [] { return new TestUnitReady(); }, "000000000000", 4, 0},
        CdbCase{"StandardInquiry", [] { return new ReportStandardInquiry(g_inquiry); }, "120000005F00", 0, 95},
        CdbCase{"SerialNumberPage", [] { return new VPDPage80(g_serialPage); }, "12018000FF00", 0, 255},
        CdbCase{"IdentificationPage", [] { return new VPDPage83(); }, "120183009D00", 0, 157},
        CdbCase{"VolumeIdentification", [] { return new VolumeIdentification(g_volume); }, "120183009D00", 0, 157},
        CdbCase{"ModeSense", [] { return new ModeSense10(); }, "5A003F00000000FC0000", 0, 64512},
        CdbCase{"ModeSelect", [] { return new ModeSelect6(g_modeParameters, 12); }, "150000000C00", 2, 12},
        CdbCase{"ReadFirstBlock", [] { return new SCSIRead10(0, g_block); }, "28000000000000000100", 0, 512},
        CdbCase{"ReadLastAddress", [] { return new SCSIRead10(0xFFFFFFFF, g_block); }, "2800FFFFFFFF00000100", 0, 512},
        CdbCase{"ReadAddressInOrder", [] { return new SCSIRead10(0x01020304, g_block); }, "28000102030400000100", 0,
                512}),
    [](const ::testing::TestParamInfo<CdbCase>& info) { return std::string(info.param.name); });

TEST(StandardTransfers, DataMovesBetweenTheDeviceAndTheCallersRecords) {
    AnsweringDevice device;
    device.answer.assign(512, 0);
    // The values start at 1 and wrap to 0 at index 255, so a block left at its initial zeros
    // cannot pass for the answer.
    for (size_t i = 0; i < device.answer.size(); ++i) device.answer[i] = static_cast<uint8_t>(i + 1);
    _READ_WRITE_512_BUFFER block = {};
    SCSIRead10 read(7, block);
    EXPECT_TRUE(read(device));
    EXPECT_EQ(std::memcmp(block.pbData, device.answer.data(), 512), 0);

    // Only 6 of the 12 parameter bytes are handed over, which shows that the length argument
    // decides how much is sent.
    ModeSelect6 select(g_modeParameters, 6);
    EXPECT_TRUE(select(device));
    ASSERT_EQ(device.seen.size(), 2u);
    EXPECT_EQ(device.seen[1].dataOut, std::vector<uint8_t>(g_modeParameters, g_modeParameters + 6));

    // SCSI status 2 is CHECK CONDITION. The command must return false and still let the caller
    // read the status.
    device.scsiStatus = 2;
    _StandardInquiry inquiry = {};
    ReportStandardInquiry report(inquiry);
    EXPECT_FALSE(report(device));
    EXPECT_EQ(report.bScsiStatus(), 2);
}

// A device identification page: header, then the given descriptors.
std::vector<uint8_t> identificationPage(const std::vector<std::vector<uint8_t>>& descriptors, int pageLength = -1,
                                        uint8_t pageCode = 0x83) {
    // The page length goes into byte 3 alone and leaves out the 4 header bytes. With pageLength at
    // -1 it is worked out from the descriptors; another value lets a page claim more or less than
    // it holds.
    std::vector<uint8_t> page = {0x00, pageCode, 0x00, 0x00};
    for (const std::vector<uint8_t>& d : descriptors) page.insert(page.end(), d.begin(), d.end());
    page[3] = static_cast<uint8_t>(pageLength >= 0 ? pageLength : page.size() - 4);
    return page;
}

// Builds a 4-byte descriptor header and the identifier. The second byte joins two fields, the type
// in the low four bits and the association in the two bits above: 0x23 is type 3 with association
// 2.
std::vector<uint8_t> descriptor(uint8_t codeSet, uint8_t typeAndAssociation, std::vector<uint8_t> identifier) {
    std::vector<uint8_t> d = {codeSet, typeAndAssociation, 0, static_cast<uint8_t>(identifier.size())};
    d.insert(d.end(), identifier.begin(), identifier.end());
    return d;
}

// The high half of the first byte is 6, which marks an NAA registered extended name of 16 bytes.
const std::vector<uint8_t> kNaa6 = {0x60, 0x2A, 0xB5, 0xD0, 0x00, 0x11, 0x22, 0x33,
                                    0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};

// Copies the entries out, so the result stays usable after the page object runs again and replaces
// its list.
std::vector<VPDPage83::_IdentifierData> identifiers(const VPDPage83& page) {
    std::vector<VPDPage83::_IdentifierData> list;
    for (VPDPage83::const_iterator it = page.begin(); it != page.end(); ++it) list.push_back(*it);
    return list;
}

// Takes the size explicitly because identifiers and mode pages may contain zero bytes, where a
// plain C string would end.
std::string bytes(const Common::string& text) { return std::string(text.c_str(), text.size()); }

TEST(IdentificationPage, ListsEveryDescriptorWithItsFields) {
    AnsweringDevice device;
    // The second descriptor has no identifier and must neither be skipped nor end the walk. The
    // third has 0x52 as its first byte, of which only the low half, 2, is the code set, and its
    // identifier has a zero inside.
    device.answer = identificationPage(
        {descriptor(0x01, 0x23, kNaa6), descriptor(0x02, 0x00, {}), descriptor(0x52, 0x10, {'A', 0, 'B', 'C'})});
    VPDPage83 page;
    EXPECT_TRUE(page(device));
    const std::vector<VPDPage83::_IdentifierData> list = identifiers(page);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].bCodeSet, 1);
    EXPECT_EQ(list[0].bIdentifierType, 3);
    EXPECT_EQ(list[0].bAssociation, 2);
    EXPECT_EQ(list[0].bIdentifierLength, 16);
    EXPECT_EQ(bytes(list[0].bIdentifier), std::string(kNaa6.begin(), kNaa6.end()));
    EXPECT_EQ(list[1].bIdentifierLength, 0);
    EXPECT_TRUE(list[1].bIdentifier.empty());
    EXPECT_EQ(list[2].bCodeSet, 2);
    EXPECT_EQ(list[2].bIdentifierType, 0);
    EXPECT_EQ(list[2].bAssociation, 1);
    EXPECT_EQ(bytes(list[2].bIdentifier), std::string("A\0BC", 4));
}

TEST(IdentificationPage, APageThatFailsItsChecksIsAnEmptySuccess) {
    AnsweringDevice device;
    VPDPage83 page;
    // The two descriptors take 20 + 7 = 27 bytes, so the stated length is true but below the
    // minimum for a page.
    device.answer = identificationPage({descriptor(1, 3, kNaa6), descriptor(1, 0, {1, 2, 3})}, 27);
    EXPECT_TRUE(page(device));
    EXPECT_TRUE(identifiers(page).empty());
    // This page is 20 + 12 = 32 bytes long, a length that passes in the test above, so the wrong
    // page code alone empties the list.
    device.answer = identificationPage({descriptor(1, 3, kNaa6), descriptor(1, 0, {1, 2, 3, 4, 5, 6, 7, 8})}, -1, 0x80);
    EXPECT_TRUE(page(device));
    EXPECT_TRUE(identifiers(page).empty());
}

TEST(IdentificationPage, ADescriptorPastTheReceivedBytesIsDropped) {
    AnsweringDevice device;
    // 140 + 4 bytes fit in the 157-byte answer; the second descriptor claims 200 more; the page claims 255.
    std::vector<uint8_t> big(140, 0x5A);
    // The second descriptor starts at byte 4 + 144 = 148, so just 9 of its 204 bytes fit into the
    // 157-byte buffer. The page length does not rule it out; the end of the received bytes does.
    device.answer = identificationPage({descriptor(1, 0, big), descriptor(1, 3, std::vector<uint8_t>(200, 0x6B))}, 255);
    VPDPage83 page;
    EXPECT_TRUE(page(device));
    const std::vector<VPDPage83::_IdentifierData> list = identifiers(page);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].bIdentifierLength, 140);
}

TEST(IdentificationPage, ADescriptorEndingPastThePageLengthIsDropped) {
    AnsweringDevice device;
    // 24 + 20 descriptor bytes; the page claims 43, one short of the second, which was received whole.
    device.answer = identificationPage({descriptor(1, 1, std::vector<uint8_t>(20, 0x77)), descriptor(1, 3, kNaa6)}, 43);
    VPDPage83 page;
    EXPECT_TRUE(page(device));
    const std::vector<VPDPage83::_IdentifierData> list = identifiers(page);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].bIdentifierLength, 20);
}

TEST(IdentificationPage, ARunReplacesTheEarlierListAndAFailedOneLeavesItEmpty) {
    AnsweringDevice device;
    device.answer = identificationPage({descriptor(1, 3, kNaa6), descriptor(1, 0, std::vector<uint8_t>(10, 1))});
    VPDPage83 page;
    EXPECT_TRUE(page(device));
    EXPECT_EQ(identifiers(page).size(), 2u);
    // This page also has two descriptors, so a list that was added to would now hold four.
    device.answer = identificationPage({descriptor(1, 3, kNaa6), descriptor(1, 3, kNaa6)});
    EXPECT_TRUE(page(device));
    EXPECT_EQ(identifiers(page).size(), 2u);
    // The device still delivers the full page along with this status, so the list is empty because
    // of the failure and not for want of data.
    device.scsiStatus = 2;
    EXPECT_FALSE(page(device));
    EXPECT_TRUE(identifiers(page).empty());
}

// A page and what must be taken from it. The expected bytes are compared even where found is
// false, since a vendor word can be stored without a name.
struct VolumeCase {
    const char* name;
    std::vector<std::vector<uint8_t>> descriptors;
    bool found;
    std::vector<uint8_t> naa;
    std::vector<uint8_t> vendor;
    int pageLength = -1;  // -1: that of the descriptors
};

class VolumeIdentifiers : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeIdentifiers, TakesTheRegisteredExtendedNameAndTheVendorWord) {
    AnsweringDevice device;
    device.answer = identificationPage(GetParam().descriptors, GetParam().pageLength);
    // The record starts as zeros, so a field the command does not fill compares equal to kNoNaa or
    // kNoVendor.
    _VolumeIdentifier volume = {};
    VolumeIdentification identify(volume);
    EXPECT_EQ(identify(device), GetParam().found);
    EXPECT_EQ(std::vector<uint8_t>(volume.pbNaaIdentifier, volume.pbNaaIdentifier + 16), GetParam().naa);
    EXPECT_EQ(std::vector<uint8_t>(volume.pbVendorIdentifier, volume.pbVendorIdentifier + 4), GetParam().vendor);
    EXPECT_EQ(std::vector<uint8_t>(volume.pbReserved, volume.pbReserved + 12), std::vector<uint8_t>(12, 0));
}

// Makes a name that differs from kNaa6 in its first byte only: 0x50 changes the kind of name, 0x6F
// keeps the kind but can be told apart.
std::vector<uint8_t> naaWithFirstByte(uint8_t first) {
    std::vector<uint8_t> naa = kNaa6;
    naa[0] = first;
    return naa;
}

const std::vector<uint8_t> kNoNaa(16, 0);
const std::vector<uint8_t> kNoVendor(4, 0);
// It is sent with type 1, which supplies neither the name nor the vendor word, and adds 24 bytes
// to the page.
const std::vector<uint8_t> kPadding(20, 0x77);  // keeps short pages above the minimum page length

// The name needs type 3 and a first byte whose high half is 6; the same 16 bytes under type 2 do
// not count. The type is read without the association, so 0x13 is accepted as well as 0x03, and
// the later of two names stays. Success depends on the name alone. In the last case the
// descriptors take 24 + 20 = 44 bytes while the page claims 43, so the name is left out.
INSTANTIATE_TEST_SUITE_P(
    Pages, VolumeIdentifiers,
    ::testing::Values(VolumeCase{"BothFound",
                                 {descriptor(1, 0x03, kNaa6), descriptor(2, 0x00, {9, 8, 7, 6}),
                                  descriptor(1, 1, kPadding)},
                                 true,
                                 kNaa6,
                                 {9, 8, 7, 6}},
                      VolumeCase{"NaaFiveIgnored",
                                 {descriptor(1, 0x03, naaWithFirstByte(0x50)), descriptor(1, 1, kPadding)},
                                 false,
                                 kNoNaa,
                                 kNoVendor},
                      VolumeCase{"SixteenByteEuiIgnored",
                                 {descriptor(1, 0x02, kNaa6), descriptor(1, 1, kPadding)},
                                 false,
                                 kNoNaa,
                                 kNoVendor},
                      VolumeCase{"VendorWordAloneIsNoSuccess",
                                 {descriptor(2, 0x00, {1, 2, 3, 4}), descriptor(1, 1, kPadding)},
                                 false,
                                 kNoNaa,
                                 {1, 2, 3, 4}},
                      VolumeCase{"LaterNameWins",
                                 {descriptor(1, 0x03, kNaa6), descriptor(1, 0x13, naaWithFirstByte(0x6F))},
                                 true,
                                 naaWithFirstByte(0x6F),
                                 kNoVendor},
                      VolumeCase{"NameEndingPastThePageLengthIgnored",
                                 {descriptor(1, 1, kPadding), descriptor(1, 0x03, kNaa6)},
                                 false,
                                 kNoNaa,
                                 kNoVendor,
                                 43}),
    [](const ::testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.name); });

// Mode data: the 8-byte header with the block descriptors, then the pages.
std::vector<uint8_t> modeData(const std::vector<uint8_t>& blockDescriptors,
                              const std::vector<std::vector<uint8_t>>& pages) {
    std::vector<uint8_t> data(8, 0);
    data[2] = 0x10;
    data[6] = static_cast<uint8_t>(blockDescriptors.size() >> 8);
    data[7] = static_cast<uint8_t>(blockDescriptors.size());
    data.insert(data.end(), blockDescriptors.begin(), blockDescriptors.end());
    for (const std::vector<uint8_t>& p : pages) data.insert(data.end(), p.begin(), p.end());
    // The length is taken once everything is appended and leaves out its own two bytes: a header
    // alone is 8 bytes long and states 6.
    const size_t modeDataLength = data.size() - 2;
    data[0] = static_cast<uint8_t>(modeDataLength >> 8);
    data[1] = static_cast<uint8_t>(modeDataLength);
    return data;
}

// The second byte counts the parameters only, so a page takes two bytes more than it states. The
// first byte is stored as given, with any flag bits above the six-bit page code.
std::vector<uint8_t> modePage(uint8_t firstByte, std::vector<uint8_t> parameters) {
    std::vector<uint8_t> page = {firstByte, static_cast<uint8_t>(parameters.size())};
    page.insert(page.end(), parameters.begin(), parameters.end());
    return page;
}

// Lists the pages in the order of the iterator, which the tests below expect to be ascending by
// page code and not the order in the answer.
std::vector<std::pair<int, std::string>> pagesOf(const ModeSense10& sense) {
    std::vector<std::pair<int, std::string>> pages;
    for (ModeSense10::const_iterator it = sense.begin(); it != sense.end(); ++it)
        pages.emplace_back(it->first, bytes(it->second));
    return pages;
}

std::string text(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

TEST(ModeSense, AnAnswerWithoutModeDataFailsWithACleanStatus) {
    AnsweringDevice device;
    device.answer.assign(64, 0);
    // One byte is set so that the buffer is not entirely zero, while the mode data length remains
    // 0.
    device.answer[2] = 0x10;
    ModeSense10 sense;
    EXPECT_FALSE(sense(device));
    // Both status fields are 0 although the run failed, so a caller cannot tell this case from
    // success by the statuses and has to use the return value.
    EXPECT_EQ(sense.bScsiStatus(), 0);
    EXPECT_EQ(sense.wCommandStatus(), 0);
    EXPECT_TRUE(sense.header().empty());
}

TEST(ModeSense, AHeaderWithoutPagesSucceeds) {
    AnsweringDevice device;
    device.answer = modeData({}, {});
    ModeSense10 sense;
    EXPECT_TRUE(sense(device));
    EXPECT_EQ(bytes(sense.header()), text(device.answer));
    EXPECT_TRUE(pagesOf(sense).empty());
}

TEST(ModeSense, PagesAreKeyedByTheirCodeAndKeptWhole) {
    AnsweringDevice device;
    const std::vector<uint8_t> blockDescriptor = {0, 0, 0, 0, 0, 0, 2, 0};
    // Only the low six bits form the key: 0x8A is stored under 0x0A and 0x48 under 0x08. The
    // stored text keeps the first byte unmasked. The second page with code 0x08 replaces the
    // first.
    const std::vector<uint8_t> control = modePage(0x8A, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const std::vector<uint8_t> caching = modePage(0x48, {0, 0x14});
    const std::vector<uint8_t> cachingAgain = modePage(0x08, {0xAA, 0xBB, 0xCC});
    const std::vector<uint8_t> readWrite = modePage(0x01, {0xC0});
    device.answer = modeData(blockDescriptor, {control, caching, readWrite, cachingAgain});
    ModeSense10 sense;
    EXPECT_TRUE(sense(device));
    // The header kept by the command includes the block descriptors, here 8 + 8 bytes, and the
    // first page starts behind them.
    EXPECT_EQ(bytes(sense.header()), text(std::vector<uint8_t>(device.answer.begin(), device.answer.begin() + 16)));
    const std::vector<std::pair<int, std::string>> expected = {
        {0x01, text(readWrite)}, {0x08, text(cachingAgain)}, {0x0A, text(control)}};
    EXPECT_EQ(pagesOf(sense), expected);
}

TEST(ModeSense, APageReachingPastTheModeDataIsDropped) {
    AnsweringDevice device;
    const std::vector<uint8_t> caching = modePage(0x08, {0, 0x14});
    // The second page covers bytes 12 to 23. With the length lowered from 22 to 19 the mode data
    // ends after byte 20, so that page goes while the first one stays.
    device.answer = modeData({}, {caching, modePage(0x0A, std::vector<uint8_t>(10, 1))});
    device.answer[1] -= 3;  // the mode data now ends inside the second page
    ModeSense10 sense;
    EXPECT_TRUE(sense(device));
    const std::vector<std::pair<int, std::string>> expected = {{0x08, text(caching)}};
    EXPECT_EQ(pagesOf(sense), expected);
}

TEST(ModeSense, LengthsClaimingMoreThanTheBufferStayInsideIt) {
    AnsweringDevice device;
    device.answer.assign(64512, 0);
    device.answer[0] = 0xFF;  // mode data length 65535
    device.answer[1] = 0xFF;
    const size_t pageSize = 252;  // 256 whole pages of 252 bytes, then the buffer ends
    // The loop writes 255 pages, from byte 8 up to byte 64268, and the last 244 bytes stay zero.
    // The codes count up and wrap after 63, so each of the 64 possible codes occurs.
    for (size_t at = 8; at + pageSize <= device.answer.size(); at += pageSize) {
        device.answer[at] = static_cast<uint8_t>((at / pageSize) & 0x3F);
        device.answer[at + 1] = pageSize - 2;
    }
    ModeSense10 sense;
    EXPECT_TRUE(sense(device));
    // Repeated codes share one entry, which leaves 64, one for each value of the six-bit code.
    EXPECT_EQ(pagesOf(sense).size(), 64u);
    EXPECT_EQ(sense.header().size(), 8u);
}

}  // namespace standardscsicommands_test
