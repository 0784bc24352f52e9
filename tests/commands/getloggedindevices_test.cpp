// The logged-in devices read against a scripted controller: the header transfer, the list
// transfer sized from the big-endian initiator count, and counts no buffer can hold.
#include "commands/getloggedindevices.h"
#include "commands/reply_checks.h"
#include "tests/commands/scripted_bmic_controller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Request = BMICDevice::BMICRequest;

// Runs GetLoggedInDevices against a scripted controller whose answer callback fills each request's
// buffer and decides whether the transfer succeeds. The command makes two transfers, an 8-byte
// header and then a list sized from the header's count as 8 + 16 * count; tests set the answer,
// run the command, then look at the requests sent and the result buffer. putBigEndian plants the
// counts most significant byte first whatever the host order. The fixture replaces the retry
// pause, so resends do not wait.
void putBigEndian(Request& request, uint32_t offset, uint32_t value) {
    unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Answers the header with the given counts and the list with numbered entries, with no sense: as
// the adapter does, the sense length becomes the bytes returned.
ScriptedBmicController::Answer loggedIn(uint32_t count, uint32_t listLength) {
    // The counts are captured by value because the callback runs after this function has returned.
    return [=](Request& request, size_t) {
        request.senseLength = 0;
        putBigEndian(request, 0, count);
        putBigEndian(request, 4, listLength);
        unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
        // Each 16-byte entry is filled with its own number: bytes 8 to 23 hold 1, bytes 24 to 39
        // hold 2. For the 8-byte header transfer the loop does not run at all.
        for (uint32_t i = 8; i < request.bufferLength; ++i) bytes[i] = static_cast<unsigned char>(1 + (i - 8) / 16);
        return true;
    };
}

void noPause(unsigned int) {}

class LoggedInDevices : public ::testing::Test {
protected:
    // The hook is shared by all commands, so the earlier one is kept and put back in TearDown,
    // which runs even when an ASSERT ends the test early.
    void SetUp() override { previous = BmicCommand::setRetryPause(noPause); }
    void TearDown() override { BmicCommand::setRetryPause(previous); }
    BmicCommand::RetryPause previous = nullptr;
};

struct ListCase {
    uint32_t count;
    uint32_t listLength;  // reported but never used for the transfer
    // 8 + 16 * count: 3 entries give 56 bytes, 127 give 2040 and 200 give 3208.
    uint32_t secondLength;
};

TEST_F(LoggedInDevices, TheListTransferHoldsTheHeaderAndEveryReportedEntry) {
    // A count of 0 still brings a second transfer, of the header alone. 127 entries fill exactly
    // the 2040 bytes the command starts with, and 200 need a larger buffer.
    for (const ListCase& c : {ListCase{0, 0, 8}, ListCase{3, 0, 56}, ListCase{3, 1000, 56}, ListCase{127, 2, 2040},
                              ListCase{200, 0, 3208}}) {
        SCOPED_TRACE(c.count);
        ScriptedBmicController controller(32, 128);
        controller.answer = loggedIn(c.count, c.listLength);
        GetLoggedInDevices command(0, 0);
        EXPECT_TRUE(command(controller));
        ASSERT_EQ(controller.sent().size(), 2u);
        for (const SentBmicRequest& sent : controller.sent()) {
            EXPECT_EQ(sent.command, 0xD8);
            EXPECT_EQ(sent.unit, 0);
            EXPECT_EQ(sent.detail, 0u);
            EXPECT_EQ(sent.transferType, Request::READ);
            EXPECT_EQ(sent.senseRoom, BmicCommand::SENSE_BUFFER_SIZE) << "each transfer offers the whole sense room";
        }
        EXPECT_EQ(controller.sent()[0].bufferLength, 8u);
        EXPECT_EQ(controller.sent()[1].bufferLength, c.secondLength);
        ASSERT_EQ(command.result().size(), c.secondLength);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(command.result().get());
        // Byte 3 is the low byte of a big-endian count; converted to little-endian order, the
        // count would have it in byte 0.
        EXPECT_EQ(bytes[3], static_cast<unsigned char>(c.count)) << "the counts stay big-endian";
        // The last byte belongs to the last entry and so holds the count: for 3 entries, 1 + (55 -
        // 8) / 16 = 3. Without entries it would be part of the header.
        if (c.count > 0) {
            EXPECT_EQ(bytes[c.secondLength - 1], static_cast<unsigned char>(c.count));
        }
    }
}

TEST_F(LoggedInDevices, OnlyTheLowEightBitsOfTheSelectorAreSent) {
    struct Case {
        unsigned int selector;
        uint32_t detail;
    };
    // The low byte of the selector becomes the top byte of the detail: 0x101 keeps 0x01 and is
    // sent as 0x01000000.
    for (const Case& c : {Case{0, 0}, Case{1, 0x01000000u}, Case{0x101, 0x01000000u}, Case{0xFFFFFF02u, 0x02000000u}}) {
        ScriptedBmicController controller(32, 128);
        controller.answer = loggedIn(1, 0);
        GetLoggedInDevices command(c.selector, 0);
        EXPECT_TRUE(command(controller));
        ASSERT_EQ(controller.sent().size(), 2u);
        EXPECT_EQ(controller.sent()[0].detail, c.detail) << "selector " << c.selector;
        EXPECT_EQ(controller.sent()[1].detail, c.detail) << "selector " << c.selector;
    }
}

TEST_F(LoggedInDevices, AFailedHeaderTransferMakesNoListTransferAndKeepsTheFirstBuffer) {
    ScriptedBmicController controller(32, 128);
    controller.answer = [](Request&, size_t) { return false; };
    GetLoggedInDevices command(0, 0);
    EXPECT_FALSE(command(controller));
    EXPECT_EQ(controller.sent().size(), 1u);
    // 2040 is the starting size, 8 + 16 * 127, since no count was read to resize by.
    EXPECT_EQ(command.result().size(), 2040u);
}

TEST_F(LoggedInDevices, AFailedListTransferFailsWithTheBufferAlreadyResized) {
    ScriptedBmicController controller(32, 128);
    controller.answer = [](Request& request, size_t index) {
        putBigEndian(request, 0, 2);
        // The header succeeds with a count of 2 and the list transfer fails.
        return index == 0;
    };
    GetLoggedInDevices command(0, 0);
    EXPECT_FALSE(command(controller));
    EXPECT_EQ(controller.sent().size(), 2u);
    // 8 + 16 * 2: the buffer is resized before the list is requested, and the failure does not
    // undo that.
    EXPECT_EQ(command.result().size(), 40u);
}

TEST_F(LoggedInDevices, UnsentListBytesReadAsZero) {
    ScriptedBmicController controller(32, 128);
    controller.answer = [](Request& request, size_t) {
        putBigEndian(request, 0, 4);  // the list transfer writes its count and nothing more
        return true;
    };
    GetLoggedInDevices command(0, 0);
    EXPECT_TRUE(command(controller));
    ASSERT_EQ(command.result().size(), 72u);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(command.result().get());
    EXPECT_EQ(bytes[3], 4);
    // Nothing wrote beyond the count in bytes 0 to 3, so the rest of the 72 bytes must have been
    // zeroed by the command.
    for (uint32_t i = 4; i < 72; ++i) ASSERT_EQ(bytes[i], 0) << "at " << i;
}

// Each transfer asks for its whole answer, and the list is the one the header announced; a list
// of another count is no list of the controller's, and a header that failed brings no list.
TEST_F(LoggedInDevices, AListOfAnotherCountThanItsHeaderFailsAndIsForgotten) {
    ScriptedBmicController controller(32, 128);
    std::vector<uint32_t> whole;
    controller.answer = [&](Request& request, size_t index) {
        whole.push_back(request.wholeAnswerLength);
        // The header announces 3 entries and the list claims 2.
        putBigEndian(request, 0, index == 0 ? 3 : 2);
        return true;
    };
    GetLoggedInDevices command(0, 0);
    EXPECT_FALSE(command(controller));
    EXPECT_EQ(command.i32LowLevelStatus(), ReplyChecks::UNSOUND_REPLY);
    // The list was still requested for the 3 entries of the header, 8 + 16 * 3 = 56 bytes, because
    // the mismatch can show only once the list has arrived.
    EXPECT_EQ(whole, (std::vector<uint32_t>{8, 56}));
    ASSERT_EQ(controller.forgotten.size(), 1u);
    EXPECT_EQ(controller.forgotten[0].bufferLength, 56u);

    ScriptedBmicController refused(32, 128);
    refused.answer = [](Request& request, size_t) {
        putBigEndian(request, 0, 3);
        // The transfer itself succeeds but carries a command status, so the count of 3 beside it
        // must not be acted on.
        request.commandStatus = 4;
        return true;
    };
    GetLoggedInDevices failed(0, 0);
    EXPECT_FALSE(failed(refused));
    EXPECT_EQ(refused.sent().size(), 1u);
    EXPECT_EQ(failed.wCommandStatus(), 4);
}

TEST_F(LoggedInDevices, ACountWhoseListDoesNotFitA32BitLengthFailsWithoutAListTransfer) {
    // 0x10000000 is the smallest count that does not fit: 16 times it is 2^32, so a 32-bit length
    // would wrap to 8 and look like a valid request for an empty list.
    for (uint32_t count : {0x10000000u, 0xFFFFFFFFu}) {
        ScriptedBmicController controller(32, 128);
        controller.answer = loggedIn(count, 0);
        GetLoggedInDevices command(0, 0);
        EXPECT_FALSE(command(controller)) << count;
        EXPECT_EQ(controller.sent().size(), 1u) << count;
        EXPECT_EQ(command.result().size(), 2040u) << count;
    }
}

TEST_F(LoggedInDevices, AResendRepeatsBothTransfers) {
    ScriptedBmicController controller(32, 128);
    controller.answer = [](Request& request, size_t index) {
        // Requests 0 and 1 are the first attempt, with a count of 3; requests 2 and 3 are the
        // resend, with a count of 1. The unit attention falls on the list transfer, yet the
        // command starts again from the header.
        putBigEndian(request, 0, index < 2 ? 3 : 1);
        if (index == 1) return ScriptedBmicController::unitAttention(request);
        return ScriptedBmicController::clean(request);
    };
    GetLoggedInDevices command(1, 0);
    EXPECT_TRUE(command(controller));
    ASSERT_EQ(controller.sent().size(), 4u);
    EXPECT_EQ(controller.sent()[2].bufferLength, 8u);
    // 8 + 16 * 1; a length kept from the first attempt would be 56.
    EXPECT_EQ(controller.sent()[3].bufferLength, 24u) << "sized from the new header";
    EXPECT_EQ(command.result().size(), 24u);
}

}  // namespace
