// Logical-drive commands against a scripted controller: addressing by the whole logical drive
// number, the per-opcode answer length shared with the controller commands, buffer ownership
// and the conversion hooks.
#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "tests/commands/scripted_bmic_controller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace logicaldrivecommand_test {

using Request = BMICDevice::BMICRequest;

// Has to match the length field in the structures read with opcodes 0x50 and 0x55. With a total
// put anywhere else, the probe would find zero there and the read would stay at 512 bytes.
constexpr uint32_t CONFIG_LENGTH_OFFSET = 256;

// Answers every read with `total` at `offset`, as a large controller reports its answer length.
ScriptedBmicController::Answer reportTotal(uint32_t offset, uint32_t total) {
    // Captures by value because the controller calls this long after the parameters are gone.
    // Writes are left alone so that the caller's bytes reach the record unchanged, and a
    // no-transfer request has no buffer to fill.
    return [=](Request& request, size_t) {
        if (request.transferType == Request::READ) ScriptedBmicController::putLittleEndian(request, offset, total);
        return true;
    };
}

// One row of the table below. `run` hides the command's template type, so sense, set and
// no-transfer commands can share one vector; the other fields are what the recorded request must
// show.
struct Instance {
    const char* name;
    std::function<bool(BMICDevice&)> run;
    uint8_t opcode;
    Request::EnTransferType type;
    uint32_t length;
};

// Addresses drive 1 with zero detail and extra words, as do the two helpers below; the table
// test's check that the unit is 1 relies on it.
template <class Trait>
bool senseOnce(BMICDevice& device) {
    SenseLogicalDriveCommand<Trait> command(1, 0, 0);
    return command(device);
}
template <class Trait>
bool setOnce(BMICDevice& device) {
    // The payload is a default-built structure, so the length that goes out is the structure's own
    // size.
    SetLogicalDriveCommand<Trait> command(1, Common::copy_ptr<typename Trait::Structure>(), 0, 0);
    return command(device);
}
template <class Trait>
bool noTransferOnce(BMICDevice& device) {
    NoTransferLogicalDriveCommand<Trait> command(1, 0, 0);
    return command(device);
}

// The opcode comes from the trait itself, so a row proves that the command passes it on, not that
// its number is right. The length is written out, so a structure that changes size fails its row.
#define SENSE(T, len) \
    { #T, senseOnce < T>, T::command(), Request::READ, len }
#define SET(T, len) \
    { #T, setOnce < T>, T::command(), Request::WRITE, len }
#define NO_TRANSFER(T) \
    { #T, noTransferOnce < T>, T::command(), Request::NONE, 0 }

TEST(LogicalDriveCommand, EveryInstanceSendsItsOpcodeDirectionAndStructureSize) {
    const std::vector<Instance> instances = {
        SENSE(IdentifyLogicalDriveTrait, 512),
        SENSE(SenseLogicalDriveStatusTrait, 1536),
        SENSE(ReadLogicalDriveTrait, 512),
        SET(WriteLogicalDriveTrait, 512),
        SENSE(SenseLogicalDriveConfigurationTrait, 512),
        SET(SetLogicalDriveConfigurationTrait, 512),
        NO_TRANSFER(BypassVolumeStateTrait),
        SET(ChangeLogicalDriveConfigurationTrait, 512),
        SENSE(SenseOriginalLogicalDriveConfigurationTrait, 512),
        SET(LabelLogicalDriveTrait, 512),
        SENSE(MirrorDrivePairInfoTrait, 1024),
        SET(JoinSplitLogicalDriveTrait, 512),
        SENSE(ReadVolumeProfileDataTrait, 24368),
        NO_TRANSFER(AcceptMediaExchangeTrait),
    };
    // 32 logical and 128 physical drives are the highest counts that cause no probe. One more of
    // either would add a request for traits with a length field and break the count of `i + 1`
    // below.
    ScriptedBmicController controller(32, 128);
    for (size_t i = 0; i < instances.size(); ++i) {
        SCOPED_TRACE(instances[i].name);
        EXPECT_TRUE(instances[i].run(controller));
        // Stops the test here, since one missing or extra request would shift the count for the
        // rows that follow.
        ASSERT_EQ(controller.sent().size(), i + 1);
        const SentBmicRequest& sent = controller.sent().back();
        EXPECT_EQ(sent.command, instances[i].opcode);
        EXPECT_EQ(sent.transferType, instances[i].type);
        EXPECT_EQ(sent.bufferLength, instances[i].length);
        EXPECT_EQ(sent.hasBuffer, instances[i].type != Request::NONE);
        EXPECT_EQ(sent.unit, 1);
        if (instances[i].type == Request::READ) {
            EXPECT_EQ(controller.sizes[sent.command], instances[i].length) << "a read caches its structure's size";
        } else {
            // Uses `count` because indexing would insert an entry. The controller is shared by the
            // whole table, so this holds only while no write or no-transfer row has the opcode of
            // an earlier read.
            EXPECT_EQ(controller.sizes.count(sent.command), 0u) << "only reads use the size cache";
        }
    }
}

TEST(LogicalDriveCommand, TheWholeUnitFieldCarriesTheLogicalDriveNumber) {
    struct Case {
        unsigned short logicalDrive;
        uint16_t unit;
    };
    // 255 is the last number that fits one byte. 300 is 0x012C and would arrive as 0x2C, drive 44,
    // if only the low byte were sent; 1023 is the last drive of a controller with 1024.
    for (const Case& c : {Case{0, 0x0000}, Case{1, 0x0001}, Case{255, 0x00FF}, Case{300, 0x012C}, Case{1023, 0x03FF}}) {
        // 1024 logical drives is far above the probing limit, yet one request is expected, because
        // this trait has no length field to probe for.
        ScriptedBmicController controller(1024, 128);
        // Four different bytes in the detail word, so any part of the drive number written into it
        // would show.
        SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(c.logicalDrive, 0x0A0B0C0Du, 0);
        EXPECT_TRUE(identify(controller));
        ASSERT_EQ(controller.sent().size(), 1u);
        EXPECT_EQ(controller.sent()[0].unit, c.unit) << "drive " << c.logicalDrive;
        EXPECT_EQ(controller.sent()[0].detail, 0x0A0B0C0Du) << "the detail word is the command's own";
    }
}

// Detail and extra differ between the read and the write, so a value swapped between the two words
// or carried over from the first command would be caught.
TEST(LogicalDriveCommand, ABlockReadAndWriteSendTheirBlockNumberAndExtraWord) {
    ScriptedBmicController controller(32, 128);
    SenseLogicalDriveCommand<ReadLogicalDriveTrait> read(4, 123456u, 0x77u);
    EXPECT_TRUE(read(controller));
    Common::copy_ptr<_READ_WRITE_BUFFER> block;
    block->ARRAY[0] = 0x5A;
    SetLogicalDriveCommand<WriteLogicalDriveTrait> write(4, block, 654321u, 0x78u);
    EXPECT_TRUE(write(controller));
    ASSERT_EQ(controller.sent().size(), 2u);
    EXPECT_EQ(controller.sent()[0].detail, 123456u);
    EXPECT_EQ(controller.sent()[0].extra, 0x77u);
    EXPECT_EQ(controller.sent()[1].detail, 654321u);
    EXPECT_EQ(controller.sent()[1].extra, 0x78u);
    EXPECT_EQ(controller.sent()[1].bytes[0], 0x5A);
}

TEST(LogicalDriveCommand, ANoTransferCommandSendsNoBufferWhateverItsPayloadHolds) {
    ScriptedBmicController controller(64, 256);
    NoTransferLogicalDriveCommand<BypassVolumeStateTrait> bypass(7, 0, 0);
    // The command still owns a payload object although it sends none. Filling it with a nonzero
    // pattern shows that its contents have no effect on the request.
    std::memset(bypass.pBuffer(), 0xEE, sizeof(_NO_PAYLOAD));
    EXPECT_TRUE(bypass(controller));
    ASSERT_EQ(controller.sent().size(), 1u);
    const SentBmicRequest& sent = controller.sent()[0];
    EXPECT_EQ(sent.transferType, Request::NONE);
    EXPECT_FALSE(sent.hasBuffer);
    EXPECT_EQ(sent.bufferLength, 0u);
    EXPECT_EQ(sent.unit, 7);
    // The counts here are above both limits, so this also shows that a no-transfer command neither
    // probes nor records a size.
    EXPECT_TRUE(controller.sizes.empty());
}

// Which controllers are probed, for which traits.
struct ProbeCase {
    const char* name;
    uint16_t logical, physical;
    bool configRead;  // 0x50, which has a length field; else 0x10, 0x20 or 0xAD, which have none
    // Requests expected over the whole branch: for the configuration read, 1 without a probe and 2
    // with one; for the other branch, 3, one for each of its reads.
    size_t sends;
};

class LogicalDriveProbeRule : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(LogicalDriveProbeRule, OnlyReadsWithALengthFieldOnControllersAboveTheLimitsAreProbed) {
    const ProbeCase& c = GetParam();
    ScriptedBmicController controller(c.logical, c.physical);
    // The total is put into the answers of the traits without a length field too. Their cached
    // sizes must still be the structures' sizes, which proves that the 2048 found at that offset
    // is ignored.
    controller.answer = reportTotal(CONFIG_LENGTH_OFFSET, 2048);
    if (c.configRead) {
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> config(2, 0, 0);
        EXPECT_TRUE(config(controller));
    } else {
        SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(2, 0, 0);
        SenseLogicalDriveCommand<ReadLogicalDriveTrait> block(2, 0, 0);
        SenseLogicalDriveCommand<ReadVolumeProfileDataTrait> profile(2, 0, 0);
        EXPECT_TRUE(identify(controller));
        EXPECT_TRUE(block(controller));
        EXPECT_TRUE(profile(controller));
        EXPECT_EQ(controller.sizes[0x10], 512u);
        EXPECT_EQ(controller.sizes[0x20], 512u);
        EXPECT_EQ(controller.sizes[0xAD], 24368u);
    }
    EXPECT_EQ(controller.sent().size(), c.sends);
}

// Both limits are inclusive and either count alone is enough to pass them: 32 and 128 give one
// request, while 33 logical with 0 physical, or 0 logical with 129 physical, gives two.
INSTANTIATE_TEST_SUITE_P(Cases, LogicalDriveProbeRule,
                         ::testing::Values(ProbeCase{"atTheLimits", 32, 128, true, 1},
                                           ProbeCase{"manyLogical", 33, 0, true, 2},
                                           ProbeCase{"manyPhysical", 0, 129, true, 2},
                                           ProbeCase{"noController", 0, 0, true, 1},
                                           ProbeCase{"noLengthField", 64, 256, false, 3}),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

TEST(LogicalDriveCommand, ADiscoveredLengthGrowsEveryLaterReadOfTheOpcodeAndAWriteSendsItAll) {
    ScriptedBmicController controller(64, 256);
    // The index counts requests on this controller: 0 is the probe, 1 the full read, 2 the read of
    // drive 9 and 3 the write.
    controller.answer = [](Request& request, size_t index) {
        ScriptedBmicController::putLittleEndian(request, CONFIG_LENGTH_OFFSET, 2048);
        // Byte 2047 exists only once the buffer has grown to 2048 bytes. Writing it at index 0
        // would run past the probe's 512.
        if (index == 1) static_cast<unsigned char*>(request.buffer)[2047] = 0xC3;  // the final send's answer
        return true;
    };
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> config(3, 0, 0);
    EXPECT_TRUE(config(controller));
    ASSERT_EQ(controller.sent().size(), 2u);
    const SentBmicRequest& probe = controller.sent()[0];
    // `final` is a legal variable name; it has a special meaning only in class and virtual
    // function declarations.
    const SentBmicRequest& final = controller.sent()[1];
    EXPECT_EQ(probe.bufferLength, 512u);
    EXPECT_EQ(probe.extra, 0u) << "the probe goes out before the extra word is set";
    EXPECT_EQ(final.bufferLength, 2048u);
    for (const SentBmicRequest* sent : {&probe, &final}) {
        EXPECT_EQ(sent->command, 0x50);
        EXPECT_EQ(sent->unit, 3);
        EXPECT_EQ(sent->transferType, Request::READ);
    }
    // Starts at 512 because the probe's answer may have filled the bytes before that. The record
    // is taken before the answer is written, so the 0xC3 at byte 2047 is not in it.
    for (size_t i = 512; i < final.bytes.size(); ++i)
        ASSERT_EQ(final.bytes[i], 0) << "grown bytes start cleared, at " << i;
    EXPECT_EQ(config.result().size(), 2048u);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(config.result().get())[2047], 0xC3);
    EXPECT_EQ(controller.sizes[0x50], 2048u);

    // The size is cached by opcode and not by drive, so drive 9 gets a 2048-byte buffer at once
    // although only drive 3 was probed.
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> other(9, 0, 0);
    EXPECT_TRUE(other(controller));
    ASSERT_EQ(controller.sent().size(), 3u) << "no second probe, whichever drive is read";
    EXPECT_EQ(controller.sent()[2].bufferLength, 2048u);
    EXPECT_EQ(controller.sent()[2].unit, 9);

    // The write takes its length from the buffer it is given, not from the structure's 512 bytes
    // or the cache. The marker in the last byte shows that the grown tail is sent as well.
    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> write(3, config.result(), 0, 0);
    EXPECT_TRUE(write(controller));
    ASSERT_EQ(controller.sent().size(), 4u);
    EXPECT_EQ(controller.sent()[3].command, 0x51);
    EXPECT_EQ(controller.sent()[3].bufferLength, 2048u);
    EXPECT_EQ(controller.sent()[3].bytes[2047], 0xC3);
}

// `reported` is the total placed in the answers and `cached` the size the controller must hold for
// the opcode afterwards. The two can differ from each other and from the length of the read.
struct UnusableLogicalProbeCase {
    const char* name;
    uint32_t reported;
    uint32_t cached;
};

class UnusableLogicalDriveProbe : public ::testing::TestWithParam<UnusableLogicalProbeCase> {};

TEST_P(UnusableLogicalDriveProbe, KeepsTheStructuresSizeAndNeverProbesAgain) {
    const UnusableLogicalProbeCase& c = GetParam();
    ScriptedBmicController controller(64, 256);
    // Capturing `c` by reference is fine here, as the parameter object outlives the test body that
    // owns the controller.
    controller.answer = [&c](Request& request, size_t) {
        ScriptedBmicController::putLittleEndian(request, CONFIG_LENGTH_OFFSET, c.reported);
        return true;
    };
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> config(0, 0, 0);
    EXPECT_TRUE(config(controller));
    ASSERT_EQ(controller.sent().size(), 2u);
    EXPECT_EQ(controller.sent()[1].bufferLength, 512u);
    EXPECT_EQ(config.result().size(), 512u);
    EXPECT_EQ(controller.sizes[0x50], c.cached);

    // One request more, 3 in all, shows that an unusable total still settles the question for the
    // opcode. In the case of 300 the cached value is below the structure's size, and the buffer
    // stays at 512.
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> again(1, 0, 0);
    EXPECT_TRUE(again(controller));
    EXPECT_EQ(controller.sent().size(), 3u);
    EXPECT_EQ(controller.sent()[2].bufferLength, 512u);
}

// Zero and 65537, one byte over 64 KiB, are replaced by 512 in the cache. 300 is stored as
// reported, but does not shrink the read.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableLogicalDriveProbe,
                         ::testing::Values(UnusableLogicalProbeCase{"zero", 0, 512},
                                           UnusableLogicalProbeCase{"shorter", 300, 300},
                                           UnusableLogicalProbeCase{"beyondLimit", 64 * 1024 + 1, 512}),
                         [](const ::testing::TestParamInfo<UnusableLogicalProbeCase>& info) {
                             return info.param.name;
                         });

// Nothing is learnt from the failed probe: the next read of the opcode, whichever drive it
// reads, probes again.
TEST(LogicalDriveCommand, AProbeThatFailsInTheLibraryFailsTheWholeCommand) {
    ScriptedBmicController controller(64, 256);
    // Only the first request on this controller fails. The index runs on across commands, so the
    // second command's probe is index 1 and succeeds.
    controller.answer = [](Request& request, size_t index) {
        if (index == 0) {
            request.lowLevelStatus = static_cast<int32_t>(0x80000004u);
            return false;
        }
        return true;
    };
    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> mirror(0, 0, 0);
    EXPECT_FALSE(mirror(controller));
    EXPECT_EQ(controller.sent().size(), 1u) << "no read at the structure's size";
    // Indexing also creates a zero entry if there was none, so the second command starts from a
    // cached zero, which must count as unknown and lead to a new probe.
    EXPECT_EQ(controller.sizes[0x5D], 0u);

    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> other(1, 0, 0);
    EXPECT_TRUE(other(controller));
    EXPECT_EQ(controller.sent().size(), 3u) << "a probe, then the read";
    EXPECT_EQ(controller.sent()[2].unit, 1);
}

// The controller is within the limits, so no probe could have found 1500. The cached size applies
// all the same and replaces the structure's 1024 bytes.
TEST(LogicalDriveCommand, ASizeCachedByAControllerCommandOfTheOpcodeIsUsed) {
    ScriptedBmicController controller(32, 128);
    controller.sizes[0x5D] = 1500;
    SenseLogicalDriveCommand<MirrorDrivePairInfoTrait> mirror(5, 0, 0);
    EXPECT_TRUE(mirror(controller));
    ASSERT_EQ(controller.sent().size(), 1u);
    EXPECT_EQ(controller.sent()[0].bufferLength, 1500u);
    EXPECT_EQ(controller.sizes[0x5D], 1500u);
}

TEST(LogicalDriveCommand, AWriteSendsAPrivateCopyTheCallerCanStillChange) {
    ScriptedBmicController controller(32, 128);
    Common::copy_ptr<_LABEL_LOGICAL_DRIVE> label;
    std::memcpy(label->pbLogicalDriveLabel, "first", 5);
    SetLogicalDriveCommand<LabelLogicalDriveTrait> write(2, label, 0, 0);
    // Changed after construction but before sending. If the command shared the caller's buffer,
    // the controller would receive "other".
    std::memcpy(label->pbLogicalDriveLabel, "other", 5);
    EXPECT_TRUE(write(controller));
    ASSERT_EQ(controller.sent().size(), 1u);
    // The label starts 4 bytes into the structure. Its length is given as 5 because no terminator
    // was copied.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(controller.sent()[0].bytes.data()) + 4, 5), "first");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(label->pbLogicalDriveLabel), 5), "other");
}

// A trait whose conversion records its calls and the direction it was given.
struct CountingTrait {
    using Structure = _NO_PAYLOAD;
    // The tests that use this trait keep to 32 and 128 drives, so no probe adds to their request
    // counts.
    static constexpr uint8_t command() { return 0x52; }
    static constexpr uint32_t offsetOfTotalLengthField() { return 0; }
    // Records the direction and leaves the buffer untouched. The list is static because the hook
    // has no object to keep it in, so each test that reads it must clear it first.
    static void ProcessBuffer(Structure*, Request::EnTransferType type) { directions.push_back(type); }
    static std::vector<Request::EnTransferType> directions;
};
std::vector<Request::EnTransferType> CountingTrait::directions;

// Stands in for the wait between resends, so the retry tests run without delay.
void noPause(unsigned int) {}

// The retry pause is shared by all commands in the process. It is swapped before each test and put
// back afterwards, or later tests would run with the empty pause.
class ResentLogicalDriveCommands : public ::testing::Test {
protected:
    void SetUp() override {
        CountingTrait::directions.clear();
        previous = BmicCommand::setRetryPause(noPause);
    }
    void TearDown() override { BmicCommand::setRetryPause(previous); }
    BmicCommand::RetryPause previous = nullptr;
};

// Covers the three command forms. A conversion that swaps bytes would undo itself on a second
// pass, so the number of calls matters as much as the direction.
TEST_F(ResentLogicalDriveCommands, EachFormConvertsOnceInItsDirectionHoweverOftenItIsSent) {
    struct Case {
        std::function<bool(BMICDevice&)> run;
        Request::EnTransferType direction;
    };
    // The no-transfer form is expected to convert as a write, although the request it sends has
    // the direction NONE.
    const std::vector<Case> cases = {
        {senseOnce<CountingTrait>, Request::READ},
        {setOnce<CountingTrait>, Request::WRITE},
        {noTransferOnce<CountingTrait>, Request::WRITE},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CountingTrait::directions.clear();
        ScriptedBmicController controller(32, 128);
        // Requests 0 and 1 are answered with a unit attention and request 2 is clean, which makes
        // three sends. Converting on each send would leave three directions in the list.
        controller.answer = [](Request& request, size_t index) {
            return index < 2 ? ScriptedBmicController::unitAttention(request) : ScriptedBmicController::clean(request);
        };
        EXPECT_TRUE(cases[i].run(controller)) << "case " << i;
        EXPECT_EQ(controller.sent().size(), 3u) << "case " << i;
        ASSERT_EQ(CountingTrait::directions.size(), 1u) << "case " << i;
        EXPECT_EQ(CountingTrait::directions[0], cases[i].direction) << "case " << i;
    }
}

// Request 0 is the probe, 1 the full read that is turned away, and 2 its resend. Drive 300 and
// nonzero detail and extra words make each field distinguishable from the zeros written over it.
TEST_F(ResentLogicalDriveCommands, ARetriedReadRewritesTheRequestAndDoesNotProbeAgain) {
    ScriptedBmicController controller(64, 256);
    controller.answer = [](Request& request, size_t index) {
        ScriptedBmicController::putLittleEndian(request, CONFIG_LENGTH_OFFSET, 1000);
        if (index == 1) {
            // The adapter's answer may leave any field changed; the resend must restore them.
            request.command = 0;
            request.unit = 0;
            request.detail = 0;
            request.extra = 0;
            request.bufferLength = 1;
            return ScriptedBmicController::unitAttention(request);
        }
        return ScriptedBmicController::clean(request);
    };
    SenseLogicalDriveCommand<SenseOriginalLogicalDriveConfigurationTrait> original(300, 0x01020304u, 0x55u);
    EXPECT_TRUE(original(controller));
    ASSERT_EQ(controller.sent().size(), 3u);
    const SentBmicRequest& resent = controller.sent()[2];
    EXPECT_EQ(resent.command, 0x55);
    EXPECT_EQ(resent.unit, 300);
    EXPECT_EQ(resent.detail, 0x01020304u);
    EXPECT_EQ(resent.extra, 0x55u);
    EXPECT_EQ(resent.transferType, Request::READ);
    // 1000 is the probed size. A resend that kept the damaged field would show 1, and a repeated
    // probe would show 512.
    EXPECT_EQ(resent.bufferLength, 1000u);
}

TEST(LogicalDriveCommand, AFailedReadStillConvertsItsBufferAndReportsFailure) {
    // This test does not use the fixture above, so it has to clear the shared list itself.
    CountingTrait::directions.clear();
    ScriptedBmicController controller(32, 128);
    // Fails every request without setting a status. The test checks how often the buffer is
    // converted, not how many requests were made.
    controller.answer = [](Request&, size_t) { return false; };
    SenseLogicalDriveCommand<CountingTrait> read(0, 0, 0);
    EXPECT_FALSE(read(controller));
    ASSERT_EQ(CountingTrait::directions.size(), 1u);
    EXPECT_EQ(CountingTrait::directions[0], Request::READ);
}

}  // namespace logicaldrivecommand_test
