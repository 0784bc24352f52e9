// Controller parameters on a scripted controller: which records are read and written in which
// order, the fields each argument changes (every other byte goes back as sensed), the cache
// split, the surface-analysis paths, a failed command stopping the rest, and the availability
// rule.
#include <cstring>

#include "operations/writemanagecontrollerparameters.h"
#include "tests/operations/settings_controller.h"

namespace managecontrollerparameters_test {

using namespace SettingsTesting;

// Requests of the operation are answered from records that each test fills in beforehand, and the
// written buffers are then compared with those records byte by byte. Every run reads 0xC1 and 0x64
// first; the arguments decide which of the writes 0xC0, 0x63 and 0x60 follow. A surface priority
// also reads 0x70 and changes a block inside that record, while a delay alone goes out in a small
// record of its own. Most tables run on a controller of their own per case, so that opcodes and
// bytes from one case do not mix with another's.
constexpr unsigned int kBlock = 1454;  // where the test controller keeps its surface settings

// Records with marks that must travel back, and a surface-settings block.
void prepare(ScriptedController& controller) {
    // A reference into the controller's own record, so what is put here is what the operation
    // later reads.
    std::vector<unsigned char>& cache = controller.record(0xC1);
    put(cache.data(), 38, 512, 2);    // wTotalMemorySize
    put(cache.data(), 0, 0xA5A5, 2);  // part of the disabled map, kept
    put(cache.data(), 4, 111, 2);     // the split before
    put(cache.data(), 6, 222, 2);
    std::vector<unsigned char>& parameters = controller.record(0x64);
    // Neighbouring bytes differ by 7, so a byte that is shifted, cleared or not copied back shows
    // up in the comparison.
    for (unsigned int i = 0; i < 512; ++i) parameters[i] = static_cast<unsigned char>(i * 7 + 3);
    // Must come after the loop, which fills the whole record and would overwrite the text again.
    ScriptedController::namesAsText(parameters);
    std::vector<unsigned char>& surface = controller.record(0x70, 1536);
    // The record itself says where the settings block starts. From 1,454 its 64 bytes end at
    // 1,518, inside the 1,536-byte record.
    put(surface.data(), 1446, kBlock, 4);
    // An old delay that none of the expected results equals, so a field left unwritten is noticed.
    put(surface.data(), 100, 77, 2);
    // Gives byte i of the block the value 0x80 + i, which the tests use to tell kept bytes from
    // written ones.
    for (unsigned int i = 0; i < 64; ++i) surface[kBlock + i] = static_cast<unsigned char>(0x80 + i);
}

class ManageControllerParameters : public ::testing::Test {
protected:
    void SetUp() override { prepare(controller); }

    // Calls the visit directly, so the availability filter has no part in these tests; it has its
    // own test at the end.
    Core::OperationReturn perform() { return operation.visitBMICDevice(controller.unit()); }
    const std::vector<unsigned char>& written(uint8_t opcode, size_t nth = 0) {
        return controller.command(opcode, nth).bytes;
    }

    ScriptedController controller;
    Operations::WriteManageControllerParameters operation;
};

TEST_F(ManageControllerParameters, EveryArgumentReadsBothRecordsThenWritesCacheParametersAndSurfaceInThatOrder) {
    setArgument(operation, AC::ATTR_NAME_CACHE_RATIO, AC::ATTR_VALUE_CACHE_RATIO_25_75);
    setArgument(operation, AC::ATTR_NAME_POST_PROMPT_TIMEOUT, "30");
    setArgument(operation, AC::ATTR_NAME_EXPAND_PRIORITY, AC::ATTR_VALUE_EXPAND_PRIORITY_HIGH);
    setArgument(operation, AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_MEDIUM);
    setArgument(operation, AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH);
    setArgument(operation, AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "5");
    ASSERT_TRUE(perform());
    // The surface record is read only after the cache and parameter writes have gone out, so those
    // are already in place if that read fails.
    EXPECT_EQ(controller.opcodes(), (std::vector<unsigned int>{0xC1, 0x64, 0xC0, 0x63, 0x70, 0x60}));
    // Detail 1 goes with the full surface record; a delay sent on its own uses detail 0.
    EXPECT_EQ(controller.command(0x60).detail, 1u);

    const std::vector<unsigned char>& parameters = written(0x63);
    const std::vector<unsigned char>& sensed = controller.record(0x64);
    // Byte 120 takes the timeout, 15 the expand priority and 14 the rebuild priority. High is
    // written as 0x76 and medium as 0x40, in either priority byte.
    EXPECT_EQ(parameters[120], 30);
    EXPECT_EQ(parameters[15], 0x76);
    EXPECT_EQ(parameters[14], 0x40);
    for (unsigned int i = 0; i < 512; ++i)
        if (i != 14 && i != 15 && i != 120) {
            EXPECT_EQ(parameters[i], sensed[i]) << "byte " << i;
        }
    // The disabled map comes from the 0xC1 record and must be sent back in 0xC0; a buffer started
    // from zeros would lose it.
    EXPECT_EQ(field(written(0xC0), 0, 2), 0xA5A5u);
}

struct CacheSplit {
    const char* ratio;
    // The total and shift are put into the sensed record; read and write are the sizes expected in
    // the 0xC0 buffer.
    unsigned int total, shift, read, write;
};

TEST_F(ManageControllerParameters, TheCacheSplitIsTheWritePercentageOfTheShiftedMemoryAndTheRestForReading) {
    // The first number of a ratio is the read share and the second the write share: 25_75 of 512
    // gives 128 and 384. 37 percent of 512 is 189.44, cut to 189, and a read share of 0 stays 0
    // even though 323 are left over. With a shift of 2 the split of 100 is still 67 and 33, in the
    // same unit as the total.
    const CacheSplit cases[] = {
        {"ATTR_VALUE_CACHE_RATIO_25_75", 512, 0, 128, 384}, {"ATTR_VALUE_CACHE_RATIO_100_0", 512, 0, 512, 0},
        {"ATTR_VALUE_CACHE_RATIO_0_100", 512, 0, 0, 512},   {"ATTR_VALUE_CACHE_RATIO_0_37", 512, 0, 0, 189},
        {"ATTR_VALUE_CACHE_RATIO_67_33", 100, 2, 67, 33},
    };
    for (const CacheSplit& split : cases) {
        ScriptedController fresh;
        std::vector<unsigned char>& cache = fresh.record(0xC1);
        put(cache.data(), 38, split.total, 2);
        // Byte 217 of the cache record holds the shift; it is zero in the other cases.
        cache[217] = static_cast<unsigned char>(split.shift);
        Operations::WriteManageControllerParameters op;
        setArgument(op, AC::ATTR_NAME_CACHE_RATIO, split.ratio);
        ASSERT_TRUE(op.visitBMICDevice(fresh.unit()));
        // The ratio alone leaves the controller parameters as they were.
        EXPECT_EQ(fresh.opcodes(), (std::vector<unsigned int>{0xC1, 0x64, 0xC0})) << split.ratio;
        EXPECT_EQ(field(fresh.command(0xC0).bytes, 4, 2), split.read) << split.ratio;
        EXPECT_EQ(field(fresh.command(0xC0).bytes, 6, 2), split.write) << split.ratio;
    }
}

TEST_F(ManageControllerParameters, TimeoutAndPrioritiesAreConvertedAsTheirTextsSay) {
    struct Case {
        const char* name;
        const char* value;
        unsigned int offset, written;
    };
    // The timeout is stored in one byte, so 300 becomes 300 - 256 = 44, and text that is no number
    // becomes 0. An unknown priority gives 0, the same as low.
    const Case cases[] = {
        {AC::ATTR_NAME_POST_PROMPT_TIMEOUT, "300", 120, 44},
        {AC::ATTR_NAME_POST_PROMPT_TIMEOUT, "abc", 120, 0},
        {AC::ATTR_NAME_EXPAND_PRIORITY, AC::ATTR_VALUE_EXPAND_PRIORITY_LOW, 15, 0},
        {AC::ATTR_NAME_EXPAND_PRIORITY, "ATTR_VALUE_EXPAND_PRIORITY_SOMETIMES", 15, 0},
        {AC::ATTR_NAME_EXPAND_PRIORITY, AC::ATTR_VALUE_EXPAND_PRIORITY_MEDIUM, 15, 0x40},
        {AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_HIGH, 14, 0x76},
        {AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_LOW, 14, 0},
    };
    for (const Case& c : cases) {
        ScriptedController fresh;
        // Starts from a value that no case expects, so a written 0 can be told from a byte that
        // was never touched.
        fresh.record(0x64)[c.offset] = 0x33;
        Operations::WriteManageControllerParameters op;
        setArgument(op, c.name, c.value);
        ASSERT_TRUE(op.visitBMICDevice(fresh.unit()));
        // No 0xC0 here: without a cache ratio the cache record is read but not written.
        EXPECT_EQ(fresh.opcodes(), (std::vector<unsigned int>{0xC1, 0x64, 0x63})) << c.value;
        EXPECT_EQ(fresh.command(0x63).bytes[c.offset], c.written) << c.value;
    }
}

struct SurfaceCase {
    const char* priority;
    const char* delay;  // null: no delay argument
    // The two delays are separate because the disabled priority sets them differently, 30 and 0.
    unsigned int options, code, surfaceDelay, idleDelay;
    // False means that start and duration are zeroed for all seven days, including a Monday given
    // as an argument.
    bool keepsSchedule;
};

TEST_F(ManageControllerParameters, TheSurfacePriorityPathSetsTheSettingsBlockByThePriorityTable) {
    // Delays are given in seconds and written in tenths, so "5" becomes 50. "45" is held to 30
    // seconds, and "0" or no delay also gives 300. Disabled ignores the "12" and writes fixed
    // values, while an unknown priority keeps the delay but clears the schedule.
    const SurfaceCase cases[] = {
        {AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, "45", 3, 0x76, 300, 300, true},
        {AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, "0", 3, 0x76, 300, 300, true},
        {AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, nullptr, 3, 0x76, 300, 300, true},
        {AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM, "5", 3, 0x40, 50, 50, true},
        {AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW, "12", 3, 1, 120, 120, true},
        {AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE, "12", 0, 0, 120, 120, false},
        {AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED, "12", 3, 0, 30, 0, false},
        {"ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_ODD", "12", 3, 0, 120, 120, false},
    };
    for (const SurfaceCase& c : cases) {
        ScriptedController fresh;
        prepare(fresh);
        Operations::WriteManageControllerParameters op;
        setArgument(op, AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, c.priority);
        if (c.delay) setArgument(op, AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, c.delay);
        // Given in every case, so the rows that drop the schedule prove that the arguments are
        // ignored there and not merely absent.
        setArgument(op, AC::ATTR_NAME_MONDAY_SCHEDULE_START, "4");
        setArgument(op, AC::ATTR_NAME_MONDAY_SCHEDULE_DURATION, "3");
        ASSERT_TRUE(op.visitBMICDevice(fresh.unit()));
        ASSERT_EQ(fresh.opcodes(), (std::vector<unsigned int>{0xC1, 0x64, 0x70, 0x60})) << c.priority;
        const SentBmicRequest& set = fresh.sent().back();
        ASSERT_EQ(set.command, 0x60);
        EXPECT_EQ(set.detail, 1u);
        const std::vector<unsigned char>& bytes = set.bytes;
        ASSERT_EQ(bytes.size(), 1536u);
        EXPECT_EQ(field(bytes, 100, 2), c.surfaceDelay) << c.priority;
        EXPECT_EQ(field(bytes, kBlock + 0, 4), c.options) << c.priority;
        EXPECT_EQ(field(bytes, kBlock + 4, 2), c.code) << c.priority;
        EXPECT_EQ(field(bytes, kBlock + 6, 2), c.idleDelay) << c.priority;
        // Written as 1 for every priority, even the disabled one; the sensed byte was 0x88.
        EXPECT_EQ(bytes[kBlock + 8], 1) << c.priority;
        for (unsigned int day = 0; day < 7; ++day) {
            const bool monday = day == 1;
            // What prepare() left in the block: starts lie at bytes 9 to 15 and durations at 16 to
            // 22. Monday is day 1, so its sensed 0x8A and 0x91 become 4 and 3 when the schedule is
            // kept.
            const unsigned int sensedStart = 0x80 + 9 + day, sensedDuration = 0x80 + 16 + day;
            EXPECT_EQ(bytes[kBlock + 9 + day], c.keepsSchedule ? (monday ? 4u : sensedStart) : 0u) << c.priority;
            EXPECT_EQ(bytes[kBlock + 16 + day], c.keepsSchedule ? (monday ? 3u : sensedDuration) : 0u) << c.priority;
        }
        // The run state the controller reported travels back.
        for (unsigned int i = 23; i < 64; ++i) EXPECT_EQ(bytes[kBlock + i], 0x80 + i) << c.priority;
    }
}

TEST_F(ManageControllerParameters, ARecordWithoutASettingsBlockIsReadAndNothingSurfaceRelatedIsWritten) {
    // An offset of zero means that the record has no settings block.
    put(controller.record(0x70, 1536).data(), 1446, 0, 4);
    setArgument(operation, AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH);
    setArgument(operation, AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "5");
    EXPECT_TRUE(perform());
    // The delay was given too, yet no 0x60 follows: with a priority present the operation does not
    // fall back to the record for a delay alone.
    EXPECT_EQ(controller.opcodes(), (std::vector<unsigned int>{0xC1, 0x64, 0x70}));
}

TEST_F(ManageControllerParameters, ASettingsBlockReachingBeyondTheRecordIsTreatedAsNone) {
    // The block would start at 1,473 and end at 1,537, one byte past the record, so this is the
    // smallest offset that has to be rejected.
    put(controller.record(0x70, 1536).data(), 1446, 1536 - 63, 4);
    setArgument(operation, AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW);
    EXPECT_TRUE(perform());
    EXPECT_EQ(controller.opcodes(), (std::vector<unsigned int>{0xC1, 0x64, 0x70}));
}

TEST_F(ManageControllerParameters, TheDelayAloneIsSentInItsOwnRecordClampedToThirtySeconds) {
    // "12" becomes 120 tenths. "30" is the largest value taken as it is, "31" is held to it, and
    // "0" becomes the full 30 seconds instead of no delay.
    const std::pair<const char*, unsigned int> cases[] = {{"12", 120}, {"31", 300}, {"0", 300}, {"30", 300}, {"1", 10}};
    for (const auto& c : cases) {
        ScriptedController fresh;
        Operations::WriteManageControllerParameters op;
        setArgument(op, AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, c.first);
        ASSERT_TRUE(op.visitBMICDevice(fresh.unit()));
        // No 0x70 is read, because this record is built from zeros and not from sensed data.
        EXPECT_EQ(fresh.opcodes(), (std::vector<unsigned int>{0xC1, 0x64, 0x60}));
        const SentBmicRequest& set = fresh.command(0x60);
        EXPECT_EQ(set.detail, 0u);
        ASSERT_EQ(set.bytes.size(), 512u);
        EXPECT_EQ(field(set.bytes, 0, 2), c.second) << c.first;
        // Only the first two bytes carry anything; the remaining 510 must be zero.
        for (unsigned int i = 2; i < 512; ++i) EXPECT_EQ(set.bytes[i], 0) << i;
    }
}

TEST_F(ManageControllerParameters, NoArgumentReadsBothRecordsAndWritesNothing) {
    EXPECT_TRUE(perform());
    // Both reads are made whatever the arguments are, so they appear even when there is nothing to
    // change.
    EXPECT_EQ(controller.opcodes(), (std::vector<unsigned int>{0xC1, 0x64}));
}

TEST_F(ManageControllerParameters, AFailedCommandFailsTheOperationAndNothingAfterItIsSent) {
    // Each list ends with the command that fails. Writes made before it are not taken back: when
    // 0x70 fails, the new cache split and parameters have already been sent.
    const std::pair<uint8_t, std::vector<unsigned int>> cases[] = {
        {0xC1, {0xC1}},
        {0xC0, {0xC1, 0x64, 0xC0}},
        {0x63, {0xC1, 0x64, 0xC0, 0x63}},
        // The surface read fails the operation too: its record would otherwise be made up.
        {0x70, {0xC1, 0x64, 0xC0, 0x63, 0x70}},
    };
    for (const auto& c : cases) {
        ScriptedController fresh;
        // Gives the surface record a valid block, so a missing 0x60 is due to the failure and not
        // to a record without settings.
        put(fresh.record(0x70, 1536).data(), 1446, kBlock, 4);
        fresh.fail(c.first);
        Operations::WriteManageControllerParameters op;
        // The three arguments together call for every kind of write, so each failure has later
        // commands that it must hold back.
        setArgument(op, AC::ATTR_NAME_CACHE_RATIO, AC::ATTR_VALUE_CACHE_RATIO_50_50);
        setArgument(op, AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_HIGH);
        setArgument(op, AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH);
        const Core::OperationReturn result = op.visitBMICDevice(fresh.unit());
        EXPECT_FALSE(result) << unsigned(c.first);
        // The status of the failed command has to reach the caller in the result, not just the
        // fact that something failed.
        EXPECT_EQ(text(result.getValueFor(OR::ATTR_NAME_LOW_LEVEL_STATUS)), "5");
        EXPECT_EQ(fresh.opcodes(), c.second) << unsigned(c.first);
    }
}

TEST(ManageControllerParametersFilter, ARemoteControllerThenControllerStatusThenConfigurationDecide) {
    ScriptedController controller;
    const DevicePtr unit = controller.unitPtr;
    Operations::WriteManageControllerParameters operation;
    const Common::shared_ptr<Core::Filter> filter = operation.pFilter();
    set(unit, AC::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED");
    set(unit, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
    // The status is failed as well at this point, so the answer shows that the location is checked
    // first.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    set(unit, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL);
    // Only the location was changed, which uncovers the failed status set at the start.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_STATUS_NOT_OK");
    set(unit, AC::ATTR_NAME_STATUS, AC::ATTR_VALUE_STATUS_OK);
    // With location and status in order, the last rule remains: this controller has no arrays on
    // it.
    EXPECT_EQ(reasonOf(filter->apply(unit)), "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED");
}

}  // namespace managecontrollerparameters_test
