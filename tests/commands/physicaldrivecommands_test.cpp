// Physical-drive reads against a scripted controller: how the drive number, the MNP parameter
// and selectors and the remote byte reversal fill the detail word and unit field, on first sends,
// resends and reruns.
#include "commands/commandtraits.h"
#include "commands/mnpcommands.h"
#include "commands/sensephysicaldrivecommand.h"
#include "tests/commands/scripted_bmic_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace physicaldrivecommands_test {

using Request = BMICDevice::BMICRequest;

// Takes the place of the wait between resends, so a case that scripts several unit attentions runs
// without delay. The argument is ignored.
void noPause(unsigned int) {}

class PhysicalDriveCommands : public ::testing::Test {
protected:
    // The pause is set on the class, not on one command, so it applies to commands created
    // anywhere in a test. The setter hands back the pause it replaced, which is kept so that
    // TearDown can put it back for tests outside this fixture.
    void SetUp() override { previous = BmicCommand::setRetryPause(noPause); }
    void TearDown() override { BmicCommand::setRetryPause(previous); }
    BmicCommand::RetryPause previous = nullptr;
};

// Wraps one read as a callable, so tables can mix command types. The drive is captured by value
// because the callable outlives this call, and the command is built inside the lambda, so no state
// carries over from one run to the next. The extra word is fixed at 0.
template <class Trait, bool swap>
std::function<bool(BMICDevice&)> plain(unsigned short drive) {
    return [drive](BMICDevice& device) {
        SensePhysicalDriveCommand<Trait, swap> command(drive, 0);
        return command(device);
    };
}

// One row: the read to run and whether the controller is remote, then the fields expected in the
// single request it sends. remoteQueries is how often the command has to ask the controller
// whether it is remote.
struct Addressing {
    const char* name;
    std::function<bool(BMICDevice&)> run;
    bool remote;
    uint8_t opcode;
    uint32_t detail;
    uint16_t unit;
    uint32_t length;
    int remoteQueries;
};

TEST_F(PhysicalDriveCommands, TheDriveNumberIsSplitOverDetailAndUnitAndReversedOnlyForIdentifyOnRemotes) {
    using Identify = IdentifyPhysicalDriveTrait;
    // The drive's low byte goes to the top byte of the detail word and its high byte to the high
    // byte of the unit: 0x01FF gives 0xFF000000 and 0x0100. Reversal on a remote turns the detail
    // into 0x000000FF and leaves the unit alone. Drive 0 looks the same either way, so the other
    // rows are what prove the reversal.
    const std::vector<Addressing> cases = {
        {"driveZero", plain<Identify, true>(0), false, 0x15, 0x00000000u, 0x0000, 2048, 1},
        {"driveZeroRemote", plain<Identify, true>(0), true, 0x15, 0x00000000u, 0x0000, 2048, 1},
        {"identifyLocal", plain<Identify, true>(0x01FF), false, 0x15, 0xFF000000u, 0x0100, 2048, 1},
        {"identifyRemote", plain<Identify, true>(0x01FF), true, 0x15, 0x000000FFu, 0x0100, 2048, 1},
        {"identifyRemote0105", plain<Identify, true>(0x0105), true, 0x15, 0x00000005u, 0x0100, 2048, 1},
        {"serialLogRemote", plain<GetSerialSCSIPhysicalDriveErrorLogTrait, false>(0x0105), true, 0xA6, 0x05000000u,
         0x0100, 1536, 0},
        {"parallelLog", plain<GetParallelSCSIPhysicalDriveErrorLogTrait, false>(0x0042), false, 0xA6, 0x42000000u,
         0x0000, 512, 0},
        {"specialInquiryRemote", plain<PassThroughSpecialInquiryTrait, false>(0x0203), true, 0x92, 0x03000000u, 0x0200,
         802, 0},
        {"statistics",
         [](BMICDevice& d) {
             // The last argument lands in bits 8 to 15, hence 0x05000200. The controller is remote
             // here, yet the word is not reversed.
             SenseMNPStatistics command(0x0105, 0, 2);
             return command(d);
         },
         true, 0xA0, 0x05000200u, 0x0100, 256, 0},
        {"statisticsBothSelectors",
         [](BMICDevice& d) {
             // Distinct values in every position show the layout: 0xFE from the drive, then 0xAB,
             // then 0xCD, with the lowest byte left zero.
             SenseMNPStatistics command(0x00FE, 0xAB, 0xCD);
             return command(d);
         },
         false, 0xA0, 0xFEABCD00u, 0x0000, 256, 0},
        {"parameterControl",
         [](BMICDevice& d) {
             // Here the last argument fills the lowest byte, not bits 8 to 15 as in the statistics
             // read, giving 0x05000003.
             MNPParameterControl command(0x0105, 0, 3);
             return command(d);
         },
         true, 0xA4, 0x05000003u, 0x0100, 128, 0},
    };
    for (const Addressing& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBmicController controller(32, 128, c.remote);
        EXPECT_TRUE(c.run(controller));
        // Asserted rather than expected, since the next line indexes the first request.
        ASSERT_EQ(controller.sent().size(), 1u);
        const SentBmicRequest& sent = controller.sent()[0];
        EXPECT_EQ(sent.command, c.opcode);
        EXPECT_EQ(sent.transferType, Request::READ);
        EXPECT_EQ(sent.detail, c.detail);
        EXPECT_EQ(sent.unit, c.unit);
        EXPECT_EQ(sent.bufferLength, c.length);
        EXPECT_EQ(sent.extra, 0u);
        // Identify asks once even on a local controller, because only the answer tells it whether
        // to reverse. The reads without reversal never ask.
        EXPECT_EQ(controller.remoteQueries, c.remoteQueries);
    }
}

TEST_F(PhysicalDriveCommands, TheExtraWordIsPassedThrough) {
    ScriptedBmicController controller(32, 128);
    SensePhysicalDriveCommand<PassThroughSpecialInquiryTrait, false> inquiry(3, 0x1234u);
    // The second argument is the extra word and travels in a field of its own; the third is the
    // one that goes into the detail word.
    MNPParameterControl control(3, 0x4321u, 0);
    EXPECT_TRUE(inquiry(controller));
    EXPECT_TRUE(control(controller));
    ASSERT_EQ(controller.sent().size(), 2u);
    EXPECT_EQ(controller.sent()[0].extra, 0x1234u);
    EXPECT_EQ(controller.sent()[1].extra, 0x4321u);
}

// Guards against reversing a stored detail word in place: a second run would then turn 0x000000FF
// back into 0xFF000000.
TEST_F(PhysicalDriveCommands, AnIdentifyObjectRunTwiceSendsTheSameWordBothTimes) {
    for (bool remote : {true, false}) {
        ScriptedBmicController controller(32, 128, remote);
        SensePhysicalDriveCommand<IdentifyPhysicalDriveTrait, true> identify(0x01FF, 0);
        EXPECT_TRUE(identify(controller));
        EXPECT_TRUE(identify(controller));
        ASSERT_EQ(controller.sent().size(), 2u);
        const uint32_t expected = remote ? 0x000000FFu : 0xFF000000u;
        EXPECT_EQ(controller.sent()[0].detail, expected) << "remote " << remote;
        EXPECT_EQ(controller.sent()[1].detail, expected) << "remote " << remote;
        EXPECT_EQ(controller.remoteQueries, 1) << "asked on the first send only";
    }
}

// Each resend has to start from the same word. Reversing again on every attempt would make
// identify alternate between 0x000000FF and 0xFF000000.
TEST_F(PhysicalDriveCommands, EveryResendCarriesTheFirstSendsDetailWord) {
    struct Case {
        const char* name;
        std::function<bool(BMICDevice&)> run;
        uint32_t detail;
    };
    const std::vector<Case> cases = {
        {"identifyRemote", plain<IdentifyPhysicalDriveTrait, true>(0x01FF), 0x000000FFu},
        {"statistics",
         [](BMICDevice& d) {
             SenseMNPStatistics command(0x0105, 0, 2);
             return command(d);
         },
         0x05000200u},
        {"parameterControl",
         [](BMICDevice& d) {
             MNPParameterControl command(0x0105, 0, 3);
             return command(d);
         },
         0x05000003u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBmicController controller(32, 128, true);
        controller.answer = [](Request& request, size_t index) {
            // Requests 0 and 1 get a unit attention and request 2 succeeds, which makes the three
            // sends asserted below.
            return index < 2 ? ScriptedBmicController::unitAttention(request) : ScriptedBmicController::clean(request);
        };
        EXPECT_TRUE(c.run(controller));
        ASSERT_EQ(controller.sent().size(), 3u);
        for (const SentBmicRequest& sent : controller.sent()) {
            EXPECT_EQ(sent.detail, c.detail);
            // One value fits all the cases because both drive numbers, 0x01FF and 0x0105, have the
            // high byte 0x01.
            EXPECT_EQ(sent.unit, 0x0100);
        }
    }
}

// Both logs use opcode 0xA6, so the order matters: the serial read runs first and leaves 1536 as
// the size. The parallel read then asks for 1536 bytes instead of the 512 it requests on a fresh
// controller, and its result buffer grows to match.
TEST_F(PhysicalDriveCommands, ErrorLogsShareTheSizeCachedForTheirOpcode) {
    ScriptedBmicController controller(32, 128);
    SensePhysicalDriveCommand<GetSerialSCSIPhysicalDriveErrorLogTrait, false> serial(1, 0);
    SensePhysicalDriveCommand<GetParallelSCSIPhysicalDriveErrorLogTrait, false> parallel(1, 0);
    EXPECT_TRUE(serial(controller));
    EXPECT_TRUE(parallel(controller));
    ASSERT_EQ(controller.sent().size(), 2u);
    EXPECT_EQ(controller.sent()[1].bufferLength, 1536u);
    EXPECT_EQ(parallel.result().size(), 1536u);
}

// Two reads giving exactly two requests shows that no extra request went ahead to find the size.
// Drive 300 is 0x012C, so the detail starts with 0x2C and the unit is 0x0100.
TEST_F(PhysicalDriveCommands, NoPhysicalDriveReadIsProbedOnALargeController) {
    ScriptedBmicController controller(64, 256);
    SensePhysicalDriveCommand<IdentifyPhysicalDriveTrait, true> identify(300, 0);
    EXPECT_TRUE(identify(controller));
    SenseMNPStatistics statistics(300, 0, 2);
    EXPECT_TRUE(statistics(controller));
    ASSERT_EQ(controller.sent().size(), 2u);
    EXPECT_EQ(controller.sent()[0].unit, 0x0100);
    EXPECT_EQ(controller.sent()[0].detail, 0x2C000000u);
    // Sizes are kept by opcode, and each holds the full length of its read although nothing was
    // probed.
    EXPECT_EQ(controller.sizes[0x15], 2048u);
    EXPECT_EQ(controller.sizes[0xA0], 256u);
}

// A trait whose conversion records the direction it was given.
struct RecordingTrait {
    using Structure = _SENSE_MNP_STATISTICS;
    static constexpr uint8_t command() { return 0xA0; }
    static constexpr uint32_t offsetOfTotalLengthField() { return 0; }
    // Leaves the buffer untouched and only notes the call, so the list's length is the number of
    // conversions.
    static void ProcessBuffer(Structure*, Request::EnTransferType type) { directions.push_back(type); }
    static std::vector<Request::EnTransferType> directions;
};
std::vector<Request::EnTransferType> RecordingTrait::directions;

// Conversion is expected exactly once whether the read succeeds or fails. A second pass over the
// same buffer would undo a conversion that swaps bytes.
TEST_F(PhysicalDriveCommands, AReadIsConvertedOnceAfterItsLastSendEvenWhenItFails) {
    for (bool fails : {false, true}) {
        // The list is static and outlives each command, so it has to be emptied before every round
        // or the count would include the previous one.
        RecordingTrait::directions.clear();
        ScriptedBmicController controller(32, 128);
        controller.answer = [fails](Request&, size_t) { return !fails; };
        SensePhysicalDriveCommand<RecordingTrait, false> read(1, 0);
        EXPECT_EQ(read(controller), !fails);
        ASSERT_EQ(RecordingTrait::directions.size(), 1u);
        EXPECT_EQ(RecordingTrait::directions[0], Request::READ);
    }
}

}  // namespace physicaldrivecommands_test
