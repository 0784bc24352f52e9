// The locating lights a run asks to blink are blinking for the next run, until their duration is
// over; drives past 128 have their flags in the extended area.
#include "tests/sim/sim_write_fixture.h"

#include "commands/structures/surface_maintenance_structures.h"

#include <chrono>
#include <cstddef>
#include <thread>

namespace {

#define AT(S, m) offsetof(S, m)

constexpr uint8_t kSetMaintenance = 0x16;
constexpr uint8_t kSenseMaintenance = 0x17;
constexpr uint8_t kBlink = 0x01;
constexpr uint8_t kLoadTestA = 0x02;

using M = _MAINTENANCE_OPERATION;

// Each test senses the record, sets flags in a copy, writes it through writeInChild and senses
// again, so what is compared is what the simulator kept after the write.
class SimMaintenance : public SimWriteFixture {
protected:
    std::vector<uint8_t> maintenance(const std::string& serial) {
        std::vector<uint8_t> bytes = sensed(serial, kSenseMaintenance, 4096);
        // Cut to the length the record itself states, so that a record one byte shorter is truly
        // incomplete.
        bytes.resize(field<uint32_t>(bytes, AT(M, dwTotalStructureLength)));
        return bytes;
    }

    // Where drive n's flag byte is: the fixed array up to 128 drives, else the extended one.
    static size_t flagOf(const std::vector<uint8_t>& record, unsigned n) {
        // An offset of 0 means there is no extended area. The extended array counts from drive 0,
        // not from 128, so drive 3 of a large controller is at extended + 3.
        const auto extended = field<uint16_t>(record, AT(M, wOffsetToExtendedMaintenanceFlags));
        return extended ? extended + n : AT(M, pbMaintenanceFlags) + n;
    }

    static std::vector<uint8_t> blinking(std::vector<uint8_t> record, uint32_t duration,
                                         std::initializer_list<unsigned> drives) {
        std::memcpy(record.data() + AT(M, dwDuration), &duration, 4);
        std::memset(record.data() + AT(M, dwElapsed), 0, 4);
        // OR keeps the other flags a drive already has; the record is a copy, so the caller's
        // stays as sensed.
        for (unsigned n : drives) record[flagOf(record, n)] |= kBlink;
        return record;
    }
};

TEST_F(SimMaintenance, BlinkingDrivesAreReadBackWhileTheDurationRuns) {
    struct Case {
        const char* topology;
        const char* serial;
        unsigned first, second;
    };
    for (const Case& c : {Case{"default", "KDXC00001", 2, 5}, Case{"large", "KDXC00002", 3, 140}}) {
        SCOPED_TRACE(c.topology);
        loadTopology(c.topology);
        std::vector<uint8_t> record = blinking(maintenance(c.serial), 36001, {c.first, c.second});
        // The neighbour gets a different flag, to show that each drive's byte comes back as
        // written and blinking does not spread.
        record[flagOf(record, c.second + 1)] = kLoadTestA;
        ASSERT_EQ(writeInChild(c.serial, kSetMaintenance, 0, 0, record), 0);
        const std::vector<uint8_t> after = maintenance(c.serial);
        EXPECT_EQ(field<uint32_t>(after, AT(M, dwDuration)), 36001u);
        EXPECT_LT(field<uint32_t>(after, AT(M, dwElapsed)), 36001u);
        EXPECT_EQ(after[flagOf(after, c.first)], kBlink);
        EXPECT_EQ(after[flagOf(after, c.second)], kBlink);
        EXPECT_EQ(after[flagOf(after, c.second + 1)], kLoadTestA);
        EXPECT_EQ(after[flagOf(after, c.first + 1)], 0);
    }
}

TEST_F(SimMaintenance, LightsStopWhenTheirDurationIsOver) {
    useTopology("default");
    std::vector<uint8_t> record = blinking(maintenance("KDXC00001"), 1, {4});
    record[flagOf(record, 6)] = kBlink | kLoadTestA;
    ASSERT_EQ(writeInChild("KDXC00001", kSetMaintenance, 0, 0, record), 0);
    // Long enough for a duration of 1 to be over.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const std::vector<uint8_t> after = maintenance("KDXC00001");
    // Once the time is over, elapsed reads as the full duration, 1.
    EXPECT_EQ(field<uint32_t>(after, AT(M, dwElapsed)), 1u);
    EXPECT_EQ(after[flagOf(after, 4)], 0);
    // Only the blink bit ends with the duration; the other flag of the same byte stays.
    EXPECT_EQ(after[flagOf(after, 6)], kLoadTestA);
}

TEST_F(SimMaintenance, ARecordWithoutItsExtendedFlagsChangesNothing) {
    useTopology("large");
    const std::vector<uint8_t> before = maintenance("KDXC00002");
    ASSERT_NE(field<uint16_t>(before, AT(M, wOffsetToExtendedMaintenanceFlags)), 0);
    // One byte short, and the fixed structure alone. Both still carry an offset to the extended
    // flags, which then do not fit in the record.
    for (size_t length : {before.size() - 1, sizeof(M)}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> record = blinking(before, 36001, {200});
        record.resize(length);
        EXPECT_EQ(writeInChild("KDXC00002", kSetMaintenance, 0, 0, record), kRefused);
        EXPECT_EQ(maintenance("KDXC00002"), before);
    }
}

}  // namespace
