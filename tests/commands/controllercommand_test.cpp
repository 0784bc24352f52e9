// Controller commands against a scripted controller: the request each attempt sends, the
// per-opcode answer length, buffer ownership and the conversion hooks.
#include "commands/commandtraits.h"
#include "commands/notransfercontrollercommand.h"
#include "commands/packbmicdetail.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace controllercommand_test {

// A copy of the request taken at the moment of sending. The request and its buffer are changed by
// the answer and used again for a further send, so looking at them afterwards would not show what
// went out.
struct SentRequest {
    BMICDevice::BMICRequest::EnTransferType transferType;
    uint8_t command;
    uint32_t detail;
    uint16_t unit;
    bool hasBuffer;
    uint32_t bufferLength;
    uint32_t extra;
    std::vector<unsigned char> bytes;  // what the buffer held when it was sent
    // The sense length as offered by the sender, recorded before the answer overwrites it.
    uint32_t senseRoom;
};

// A controller with configurable drive limits that writes `totalLength` into every read
// answer at `totalOffset`, and logs what it was sent.
class ScriptedController : public BMICDevice {
public:
    ScriptedController(uint16_t logical, uint16_t physical) : logical(logical), physical(physical) {}

    bool isRemote() const override { return false; }
    uint16_t maxLogicalUnits() const override { return logical; }
    uint16_t maxPhysicalUnits() const override { return physical; }
    // Logs first and answers second, so the recorded bytes never contain anything this controller
    // wrote for the same send. The method is const in the interface, which is why the log and the
    // counters are mutable.
    bool sendBMICCommand(BMICRequest& request) const override {
        SentRequest sent{request.transferType,      request.command,      request.detail, request.unit,
                         request.buffer != nullptr, request.bufferLength, request.extra,  {},
                         request.senseLength};
        unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
        if (bytes) sent.bytes.assign(bytes, bytes + request.bufferLength);
        sent_.push_back(sent);
        // As the adapter does, the room becomes the sense bytes returned: none.
        request.senseLength = 0;
        // Decided before the counter drops, so failNext(1) fails exactly the next send and the one
        // after it succeeds.
        const bool ok = failures_ == 0;
        if (failures_ > 0) --failures_;
        // The length goes only into reads that succeed. An offset of 0 switches it off, and the
        // bound keeps the four bytes inside the buffer.
        if (ok && bytes && request.transferType == BMICRequest::READ && totalOffset != 0 &&
            totalOffset + 4 <= request.bufferLength) {
            // Stored with the lowest byte first: 2000 is 0x7D0 and is written as D0 07 00 00.
            for (int i = 0; i < 4; ++i) bytes[totalOffset + i] = static_cast<unsigned char>(totalLength >> (8 * i));
        }
        // The count is used up only by successful reads with room for the whole identify
        // structure, so other sends in between do not consume it.
        if (ok && bytes && request.transferType == BMICRequest::READ && unsoundAnswers_ > 0 &&
            request.bufferLength >= sizeof(_IDENTIFY_CONTROLLER)) {
            --unsoundAnswers_;
            // More logical drives configured than the controller supports.
            auto* identity = reinterpret_cast<_IDENTIFY_CONTROLLER*>(bytes);
            identity->bConfiguredLogicalDrives = 33;
            identity->wMaximumLogicalDevicesSupported = 32;
        }
        return ok;
    }
    // Looking up an unknown opcode answers 0 and also creates the entry. An empty map therefore
    // proves that the cache was not even read, which the write and no-transfer tests use.
    uint32_t readSizeFromCacheFor(const unsigned char& opcode) override { return sizes[opcode]; }
    void WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) override { sizes[opcode] = size; }

    // Failed sends are still logged and therefore count in sent().
    void failNext(int count) { failures_ = count; }
    // The next identify answers, delivered whole, fail their own checks.
    void answerUnsoundNext(int count) { unsoundAnswers_ = count; }
    const std::vector<SentRequest>& sent() const { return sent_; }

    uint16_t logical, physical;
    // Where a read answer carries its total length; 0 means the answers carry none. Tests set 196,
    // the offset of that field in _IDENTIFY_CONTROLLER.
    uint32_t totalOffset = 0;
    uint32_t totalLength = 0;
    std::map<unsigned char, uint32_t> sizes;

private:
    mutable std::vector<SentRequest> sent_;
    mutable int failures_ = 0;
    mutable int unsoundAnswers_ = 0;
};

TEST(PackBmicDetail, PutsTheFirstByteMostSignificant) {
    // The first argument lands in bits 24 to 31 and the last in bits 0 to 7.
    EXPECT_EQ(PACK_BMIC_DETAIL(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(PACK_BMIC_DETAIL(5, 0, 0, 0), 0x05000000u);
    EXPECT_EQ(PACK_BMIC_DETAIL(0, 0, 0, 0xFF), 0x000000FFu);
}

TEST(ControllerCommand, AReadCarriesOpcodeDetailUnitByteAndItsStructureSize) {
    ScriptedController controller(32, 128);
    SenseControllerCommand<IdentifyPhysicalDriveTrait> read(0x07000000u, static_cast<unsigned char>(1), 0);
    EXPECT_TRUE(read(controller));
    ASSERT_EQ(controller.sent().size(), 1u);
    const SentRequest& sent = controller.sent()[0];
    EXPECT_EQ(sent.command, 0x15);
    EXPECT_EQ(sent.transferType, BMICDevice::BMICRequest::READ);
    EXPECT_EQ(sent.detail, 0x07000000u);
    // The unit argument 1 arrives in the upper byte of the 16-bit field, hence 0x0100 and not
    // 0x0001.
    EXPECT_EQ(sent.unit, 0x0100);
    EXPECT_EQ(sent.bufferLength, 2048u);
    EXPECT_EQ(sent.extra, 0u);
    // The size is remembered even for a read that was not probed, here the plain size of the
    // structure.
    EXPECT_EQ(controller.sizes[0x15], 2048u);
    EXPECT_EQ(read.result().size(), 2048u);
}

TEST(ControllerCommand, AtExactlyTheFixedLimitsAReadIsNotProbed) {
    ScriptedController controller(32, 128);
    controller.totalOffset = 196;
    // The controller does offer a longer answer. That it is not fetched shows that limits of
    // exactly 32 and 128 do not count as large.
    controller.totalLength = 2000;
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    EXPECT_TRUE(identify(controller));
    ASSERT_EQ(controller.sent().size(), 1u);
    EXPECT_EQ(controller.sent()[0].bufferLength, 512u);
    EXPECT_EQ(controller.sizes[0x11], 512u);
    EXPECT_EQ(identify.result().size(), 512u);
}

// The parameter is the pair of logical and physical drive limits.
class LargeControllerProbe : public ::testing::TestWithParam<std::pair<uint16_t, uint16_t>> {};

TEST_P(LargeControllerProbe, TheFirstReadLearnsTheTotalLengthAndLaterReadsUseIt) {
    ScriptedController controller(GetParam().first, GetParam().second);
    controller.totalOffset = 196;
    controller.totalLength = 2000;
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    EXPECT_TRUE(identify(controller));
    // The first send is the probe, the second the real read with the buffer enlarged to the length
    // the probe reported.
    ASSERT_EQ(controller.sent().size(), 2u);
    EXPECT_EQ(controller.sent()[0].bufferLength, 512u) << "the probe goes out at the structure's size";
    EXPECT_EQ(controller.sent()[1].bufferLength, 2000u);
    // The probe's answer shortened the sense room to the bytes it returned; the read offers it whole.
    EXPECT_EQ(controller.sent()[0].senseRoom, static_cast<uint32_t>(BmicCommand::SENSE_BUFFER_SIZE));
    EXPECT_EQ(controller.sent()[1].senseRoom, static_cast<uint32_t>(BmicCommand::SENSE_BUFFER_SIZE));
    EXPECT_EQ(controller.sent()[1].command, 0x11);
    EXPECT_EQ(identify.result().size(), 2000u);
    EXPECT_EQ(controller.sizes[0x11], 2000u);
    const std::vector<unsigned char>& finalSend = controller.sent()[1].bytes;
    // The log holds the buffer as it was before the answer, so this looks at what the enlargement
    // itself left behind the first 512 bytes.
    for (size_t i = 512; i < finalSend.size(); ++i)
        ASSERT_EQ(finalSend[i], 0) << "enlarged bytes are cleared, at " << i;

    // A new command object starts again with a 512-byte structure, so the 2000 can only come from
    // the size kept by the controller. One send is then enough.
    SenseControllerCommand<IdentifyControllerTrait> again(0, 0);
    EXPECT_TRUE(again(controller));
    ASSERT_EQ(controller.sent().size(), 3u);
    EXPECT_EQ(controller.sent()[2].bufferLength, 2000u);
}

// Each pair exceeds just one of the limits, by one drive, so either alone must bring about the
// probe.
INSTANTIATE_TEST_SUITE_P(AboveEitherLimit, LargeControllerProbe,
                         ::testing::Values(std::make_pair<uint16_t, uint16_t>(33, 0),
                                           std::make_pair<uint16_t, uint16_t>(0, 129)));

// One reported length that must not enlarge the buffer, together with the size the cache has to
// hold afterwards.
struct UnusableProbe {
    const char* name;
    uint32_t reported;
    uint32_t cached;
};

class UnusableProbeAnswer : public ::testing::TestWithParam<UnusableProbe> {};

TEST_P(UnusableProbeAnswer, KeepsTheStructuresSizeOrTheSmallerLength) {
    ScriptedController controller(64, 256);
    controller.totalOffset = 196;
    controller.totalLength = GetParam().reported;
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    identify(controller);
    ASSERT_EQ(controller.sent().size(), 2u);
    // The buffer keeps the structure's 512 bytes in these cases. A reported 300 is remembered as
    // 300 but does not shrink the buffer, while 0 and 65537 are discarded and 512 is remembered
    // instead.
    EXPECT_EQ(controller.sent()[1].bufferLength, 512u);
    EXPECT_EQ(identify.result().size(), 512u);
    EXPECT_EQ(controller.sizes[0x11], GetParam().cached);

    SenseControllerCommand<IdentifyControllerTrait> again(0, 0);
    EXPECT_TRUE(again(controller));
    // Two sends from the first command and one from the second. A remembered size other than 0 is
    // enough to skip the probe, even when it came from an unusable answer.
    EXPECT_EQ(controller.sent().size(), 3u) << "no second probe";
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableProbeAnswer,
                         ::testing::Values(UnusableProbe{"zero", 0, 512}, UnusableProbe{"shorter", 300, 300},
                                           UnusableProbe{"beyondLimit", 64 * 1024 + 1, 512}),
                         [](const ::testing::TestParamInfo<UnusableProbe>& info) { return info.param.name; });

// A probe without a sound answer says nothing of the answer's length: a read at the structure's
// size would take the fixed part of a longer answer for the whole. The read fails with the
// probe, leaves a zero-filled structure, learns nothing, and the next read probes again.
TEST(ControllerCommand, AProbeWithoutASoundAnswerFailsTheReadAndTheNextReadProbesAgain) {
    // The first round lets the send itself fail; the second delivers an answer whose drive numbers
    // contradict each other. Both must end the same way.
    for (const bool unsound : {false, true}) {
        SCOPED_TRACE(unsound ? "answered, failing its checks" : "failed");
        ScriptedController controller(64, 256);
        controller.totalOffset = 196;
        controller.totalLength = 2000;
        if (unsound)
            controller.answerUnsoundNext(1);
        else
            controller.failNext(1);
        SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
        EXPECT_FALSE(identify(controller));
        EXPECT_EQ(controller.sent().size(), 1u) << "no read at the structure's size";
        // A size of 0 stands for unknown, which is what makes the next read probe again.
        EXPECT_EQ(controller.sizes[0x11], 0u) << "nothing learnt";
        // In the unsound round the controller had already written drive numbers and a length into
        // the buffer, so finding zeros shows that the rejected answer was wiped.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(identify.result().get());
        for (size_t i = 0; i < identify.result().size(); ++i) ASSERT_EQ(bytes[i], 0) << "at " << i;

        SenseControllerCommand<IdentifyControllerTrait> again(0, 0);
        EXPECT_TRUE(again(controller));
        ASSERT_EQ(controller.sent().size(), 3u) << "a probe, then the read";
        EXPECT_EQ(controller.sent()[2].bufferLength, 2000u);
        EXPECT_EQ(controller.sizes[0x11], 2000u);
    }
}

TEST(ControllerCommand, ALengthAtTheLimitIsAccepted) {
    ScriptedController controller(64, 256);
    controller.totalOffset = 196;
    // 65536 is the largest length accepted; one byte more is the beyondLimit case above, which
    // falls back to 512.
    controller.totalLength = 64 * 1024;
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    EXPECT_TRUE(identify(controller));
    EXPECT_EQ(identify.result().size(), 64u * 1024u);
}

TEST(ControllerCommand, AReadWithoutALengthFieldIsNotProbedOnALargeController) {
    // Both limits are exceeded, so only the trait's length offset of 0 holds back the probe.
    ScriptedController controller(64, 256);
    SenseControllerCommand<SenseControllerParametersTrait> parameters(0, 0);
    EXPECT_TRUE(parameters(controller));
    EXPECT_EQ(controller.sent().size(), 1u);
    EXPECT_EQ(controller.sizes[0x64], 512u);
}

TEST(ControllerCommand, ReadsSharingAnOpcodeShareItsCachedSize) {
    // At these limits nothing is probed, so the sizes come from the two structures alone: 1536 for
    // the serial log and 512 for the parallel one, both under opcode 0xA6.
    ScriptedController controller(32, 128);
    SenseControllerCommand<GetSerialSCSIPhysicalDriveErrorLogTrait> serial(0, static_cast<unsigned char>(0), 0);
    SenseControllerCommand<GetParallelSCSIPhysicalDriveErrorLogTrait> parallel(0, static_cast<unsigned char>(0), 0);
    serial(controller);
    parallel(controller);
    ASSERT_EQ(controller.sent().size(), 2u);
    EXPECT_EQ(controller.sent()[1].command, 0xA6);
    EXPECT_EQ(controller.sent()[1].bufferLength, 1536u) << "the smaller log grows to the cached size";

    ScriptedController other(32, 128);
    SenseControllerCommand<GetParallelSCSIPhysicalDriveErrorLogTrait> parallelFirst(0, static_cast<unsigned char>(0),
                                                                                    0);
    SenseControllerCommand<GetSerialSCSIPhysicalDriveErrorLogTrait> serialSecond(0, static_cast<unsigned char>(0), 0);
    parallelFirst(other);
    serialSecond(other);
    EXPECT_EQ(other.sent()[1].bufferLength, 1536u) << "a buffer is never shrunk";
    // In the reverse order the cache keeps the 512 of the first read. The larger second read goes
    // out at its own size and does not replace the entry.
    EXPECT_EQ(other.sizes[0xA6], 512u);
}

TEST(ControllerCommand, AWriteSendsItsPrivateCopyAtTheCallersSizeWithoutTheCache) {
    ScriptedController controller(64, 256);
    // The block is longer than the 512-byte structure, and its first and last bytes are marked, so
    // sending just the structure's part would be noticed.
    unsigned char* block = new unsigned char[700]();
    Common::copy_ptr<_MAINTENANCE_OPERATION> buffer(reinterpret_cast<_MAINTENANCE_OPERATION*>(block), 700);
    block[0] = 0xAB;
    block[699] = 0xCD;
    // The command takes its copy here, at construction, which is why the change on the next line
    // must not show up in what is sent.
    SetControllerCommand<SetMaintenanceTrait> write(buffer, 3, 0);
    block[0] = 0x11;  // a later change of the caller's buffer stays with the caller
    EXPECT_TRUE(write(controller));
    ASSERT_EQ(controller.sent().size(), 1u);
    const SentRequest& sent = controller.sent()[0];
    EXPECT_EQ(sent.command, 0x16);
    EXPECT_EQ(sent.transferType, BMICDevice::BMICRequest::WRITE);
    EXPECT_EQ(sent.detail, 3u);
    EXPECT_EQ(sent.unit, 0);
    // The caller's 700 bytes go out in a single send. These drive limits would make a read of this
    // structure probe first, since it has a length field.
    EXPECT_EQ(sent.bufferLength, 700u);
    EXPECT_EQ(sent.bytes[0], 0xAB);
    EXPECT_EQ(sent.bytes[699], 0xCD);
    EXPECT_TRUE(controller.sizes.empty()) << "a write neither reads nor writes the size cache";
}

TEST(ControllerCommand, ANoTransferCommandSendsNoBuffer) {
    ScriptedController controller(64, 256);
    NoTransferControllerCommand<DisableOtherControllerTrait> disable(0, 0);
    EXPECT_TRUE(disable(controller));
    ASSERT_EQ(controller.sent().size(), 1u);
    const SentRequest& sent = controller.sent()[0];
    EXPECT_EQ(sent.command, 0x89);
    EXPECT_EQ(sent.transferType, BMICDevice::BMICRequest::NONE);
    EXPECT_FALSE(sent.hasBuffer);
    EXPECT_EQ(sent.bufferLength, 0u);
    // The command still holds a structure of its own, although no pointer and no length reach the
    // request.
    EXPECT_EQ(disable.result().size(), 512u);
    EXPECT_TRUE(controller.sizes.empty());
}

TEST(ControllerCommand, ACommandWithNoControllerAboveFailsWithoutProbing) {
    // A forwarding device without a controller answers 0 and keeps nothing.
    class Orphan : public ScriptedController {
    public:
        // Limits of 0 do not exceed the fixed ones, so the read is not treated as one from a large
        // controller.
        Orphan() : ScriptedController(0, 0) {}
        bool sendBMICCommand(BMICRequest&) const override { return false; }
        uint32_t readSizeFromCacheFor(const unsigned char&) override { return 0; }
        void WriteSizeToCacheFor(const unsigned char&, const unsigned int&) override {}
    } orphan;
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    EXPECT_FALSE(identify(orphan));
    // After the failure the result still has the structure's full size, so a caller can look at it
    // without a check for an empty buffer.
    EXPECT_EQ(identify.result().size(), 512u);
}

// A trait whose conversion counts its calls and the direction it was given.
struct CountingTrait {
    using Structure = _IDENTIFY_CONTROLLER;
    static constexpr uint8_t command() { return 0x11; }
    static constexpr uint32_t offsetOfTotalLengthField() { return 196; }
    // Leaves the buffer untouched and only records the call, so the tests see when conversion
    // happens independently of what it would do.
    static void ProcessBuffer(Structure*, BMICDevice::BMICRequest::EnTransferType type) {
        ++calls;
        lastType = type;
    }
    // Static because the commands use the trait as a type and never create an object of it. The
    // values outlive a test and have to be reset.
    static int calls;
    static BMICDevice::BMICRequest::EnTransferType lastType;
};
int CountingTrait::calls = 0;
BMICDevice::BMICRequest::EnTransferType CountingTrait::lastType = BMICDevice::BMICRequest::NONE;

// Takes the place of the wait between resends, so that a command resent sixty times finishes at
// once.
void noPause(unsigned int) {}

// Fails every send with a unit attention, which the call operator resends up to its limit.
class UnitAttentionController : public ScriptedController {
public:
    // At these limits no read is probed, so the number of sends is the number of attempts.
    UnitAttentionController() : ScriptedController(32, 128) {}
    bool sendBMICCommand(BMICRequest& request) const override {
        ScriptedController::sendBMICCommand(request);
        // Status 2 is the SCSI check condition and sense key 6 the unit attention. They are set
        // after the base call, because that call resets the sense length to 0 and the sense bytes
        // would then count as absent.
        request.scsiStatus = 2;
        request.commandStatus = 1;
        request.sense[2] = 6;
        request.senseLength = 18;
        return false;
    }
};

class ConversionHooks : public ::testing::Test {
protected:
    void SetUp() override {
        CountingTrait::calls = 0;
        // The pause is shared by the whole program, so the former one is kept and put back in
        // TearDown; otherwise later tests would run without it.
        previous = BmicCommand::setRetryPause(noPause);
    }
    void TearDown() override { BmicCommand::setRetryPause(previous); }
    BmicCommand::RetryPause previous = nullptr;
};

TEST_F(ConversionHooks, EachFormConvertsOnceInItsDirectionHoweverOftenItIsResent) {
    // The three command forms are different template types; wrapping them in a function lets a
    // single loop run them.
    struct Case {
        std::function<bool(BMICDevice&)> run;
        BMICDevice::BMICRequest::EnTransferType expected;
    };
    const Common::copy_ptr<_IDENTIFY_CONTROLLER> buffer;
    std::vector<Case> cases = {
        {[](BMICDevice& d) {
             SenseControllerCommand<CountingTrait> c(0, 0);
             return c(d);
         },
         BMICDevice::BMICRequest::READ},
        {[&](BMICDevice& d) {
             SetControllerCommand<CountingTrait> c(buffer, 0, 0);
             return c(d);
         },
         BMICDevice::BMICRequest::WRITE},
        {[](BMICDevice& d) {
             // A command without a transfer runs its conversion in the WRITE direction, although
             // its request goes out as NONE.
             NoTransferControllerCommand<CountingTrait> c(0, 0);
             return c(d);
         },
         BMICDevice::BMICRequest::WRITE},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // SetUp runs once per test and not per case, so the count must be cleared again here.
        CountingTrait::calls = 0;
        UnitAttentionController controller;
        EXPECT_FALSE(cases[i].run(controller));
        // One first send and sixty resends.
        EXPECT_EQ(controller.sent().size(), 61u) << "case " << i;
        // Converting on each resend would be wrong, because a second byte swap undoes the first.
        EXPECT_EQ(CountingTrait::calls, 1) << "case " << i;
        EXPECT_EQ(CountingTrait::lastType, cases[i].expected) << "case " << i;
    }
}

TEST_F(ConversionHooks, ARetriedReadRewritesTheRequestAndDoesNotProbeAgain) {
    class OnceUnitAttention : public ScriptedController {
    public:
        OnceUnitAttention() : ScriptedController(64, 256) {}
        bool sendBMICCommand(BMICRequest& request) const override {
            const bool ok = ScriptedController::sendBMICCommand(request);
            // The base call has already logged this send. Number 1 is the probe, number 2 the read
            // at the learnt size, so the unit attention hits the real read and number 3 is its
            // repeat.
            if (sent().size() == 2) {  // the final send of the first attempt
                request.scsiStatus = 2;
                request.sense[2] = 6;
                request.senseLength = 18;
                return false;
            }
            // Clears the status and sense key, so the unit attention set for the second send is
            // not seen again on the third.
            request.scsiStatus = 0;
            request.sense[2] = 0;
            return ok;
        }
    } controller;
    controller.totalOffset = 196;
    controller.totalLength = 1000;
    SenseControllerCommand<IdentifyControllerTrait> identify(0x01020304u, 0);
    EXPECT_TRUE(identify(controller));
    // A repeat that started over with a probe would make four sends.
    ASSERT_EQ(controller.sent().size(), 3u);
    for (const SentRequest& sent : controller.sent()) {
        EXPECT_EQ(sent.command, 0x11);
        EXPECT_EQ(sent.detail, 0x01020304u);
    }
    // The repeat still uses the 1000 bytes learnt in the first attempt.
    EXPECT_EQ(controller.sent()[2].bufferLength, 1000u);
}

}  // namespace controllercommand_test
