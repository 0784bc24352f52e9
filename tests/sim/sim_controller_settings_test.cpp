// Controller settings written by one run are what the next run reads: the parameter record, the
// cache split and accelerator, and what a controller refuses leaves them as they were.
#include "tests/sim/sim_write_fixture.h"

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/surface_maintenance_structures.h"

#include <cstddef>

namespace sim_controller_settings_test {

#define AT(S, m) offsetof(S, m)

constexpr uint8_t kSetSurfaceStatus = 0x60;
constexpr uint8_t kSetMnpDelay = 0x62;
constexpr uint8_t kSetControllerParameters = 0x63;
constexpr uint8_t kSenseControllerParameters = 0x64;
constexpr uint8_t kSetCacheConfiguration = 0xC0;
constexpr uint8_t kSenseCacheConfiguration = 0xC1;
constexpr uint8_t kFlushDisableCache = 0xC2;
constexpr uint8_t kSenseSurfaceStatus = 0x70;
constexpr uint8_t kSenseMnpStatus = 0x72;
// Detail values that go with kSetSurfaceStatus. With 0 the data is a 512-byte block whose first
// two bytes are the delay; with 1 it is the complete sensed record. The refusal test below uses 2
// as a value outside this set.
constexpr uint32_t kDelayOnly = 0;
constexpr uint32_t kWholeSurfaceRecord = 1;

using P = _CONTROLLER_PARAMETERS;
using C = _CACHE_CONFIG_STATUS;
using S = _SURFACE_STATUS;
using A = _SURFACE_ANALYSIS_SETTINGS;

// Reads settings records back as byte vectors, so a test can change a few fields, send the same
// bytes with writeInChild and compare the complete answer. That comparison also catches a change
// in a byte no test names.
class SimControllerSettings : public SimWriteFixture {
protected:
    std::vector<uint8_t> parameters(const std::string& serial) {
        return sensed(serial, kSenseControllerParameters, sizeof(P));
    }

    // The cache record with its extended areas, as long as it says it is.
    std::vector<uint8_t> cacheRecord(const std::string& serial) {
        // 4096 is the room offered for the answer, not its length. The resize then trims to the
        // length the record states, so before.size() in the refusal test is a length the
        // controller itself gave.
        std::vector<uint8_t> bytes = sensed(serial, kSenseCacheConfiguration, 4096);
        bytes.resize(field<uint32_t>(bytes, AT(C, dwTotalStructureLength)));
        return bytes;
    }

    std::vector<uint8_t> surfaceRecord(const std::string& serial) {
        std::vector<uint8_t> bytes = sensed(serial, kSenseSurfaceStatus, 8192);
        bytes.resize(field<uint32_t>(bytes, AT(S, dwTotalStructureLength)));
        return bytes;
    }

    uint16_t mnpDelay(const std::string& serial) {
        return field<uint16_t>(sensed(serial, kSenseMnpStatus, sizeof(_MNP_STATUS)), AT(_MNP_STATUS, wMNPDelay));
    }

    // Builds the short form shared by the surface delay and MNP delay writes: two bytes of value
    // in host byte order, then 510 zero bytes.
    static std::vector<uint8_t> delayRecord(uint16_t value) {
        std::vector<uint8_t> bytes(512, 0);
        std::memcpy(bytes.data(), &value, sizeof(value));
        return bytes;
    }

    // T is given explicitly at the call because it sets how many bytes are overwritten:
    // put<uint16_t>(r, o, 8) writes two, while a deduced int would write sizeof(int) and spoil the
    // next field. memcpy allows unaligned offsets. The range is not checked, so offset + sizeof(T)
    // must not exceed bytes.size().
    template <class T>
    static void put(std::vector<uint8_t>& bytes, size_t offset, T value) {
        std::memcpy(bytes.data() + offset, &value, sizeof(T));
    }
};

TEST_F(SimControllerSettings, EveryParameterWrittenIsReadBackByTheNextRun) {
    useTopology("default");
    std::vector<uint8_t> record = parameters("KDXC00001");
    record[AT(P, bControllerConfigurationFlags)] = 0x0C;
    put<uint16_t>(record, AT(P, wQueueDepth), 8);
    record[AT(P, bElevatorState)] = 1;
    record[AT(P, bRebuildPriority)] = 0x76;
    record[AT(P, bExpandPriority)] = 0;
    record[AT(P, bPOSTPromptTimeout)] = 44;
    record[AT(P, bDriveConfigurationFlags)] = 0x07;
    record[AT(P, bOverTemperatureWarning)] = 0x5A;  // a byte no setting names travels back too
    ASSERT_EQ(writeInChild("KDXC00001", kSetControllerParameters, 0, 0, record), 0);
    EXPECT_EQ(parameters("KDXC00001"), record);
}

TEST_F(SimControllerSettings, AStorageSystemsBoxNameIsTheHardwareNameOfBothControllers) {
    useTopology("storage-system");
    std::vector<uint8_t> record = parameters("KDXC00501");
    ASSERT_EQ(textAt(record, AT(P, sHardwareName), 32), "lab array");
    // Clears all 32 bytes first: the new name fills 11, and the other 21 must be zero and must not
    // carry anything of the old name.
    std::memset(record.data() + AT(P, sHardwareName), 0, 32);
    std::memcpy(record.data() + AT(P, sHardwareName), "rack 7 west", 11);
    record[AT(P, bRebuildPriority)] = 0x40;
    ASSERT_EQ(writeInChild("KDXC00501", kSetControllerParameters, 0, 0, record), 0);
    EXPECT_EQ(parameters("KDXC00501"), record);
    // The partner keeps the same settings, and the box is known by its new name.
    EXPECT_EQ(parameters("KDXC00502"), record);
    EXPECT_EQ(query("SELECT box_name FROM storage_systems"), std::vector<std::string>{"rack 7 west"});
}

TEST_F(SimControllerSettings, ARefusedParameterRecordChangesNothing) {
    useTopology("default");
    const std::vector<uint8_t> before = parameters("KDXC00001");
    struct Case {
        const char* what;
        uint16_t queueDepth;
        size_t length;
        uint32_t detail;
    };
    // Each case has one fault of its own. Depth 8 is the value the first test writes with success,
    // so the last two cases are refused for the length or the detail.
    const Case cases[] = {
        {"queue depth of no command", 0, sizeof(P), 0},
        {"queue depth the controller cannot keep", 12, sizeof(P), 0},
        {"short record", 8, sizeof(P) - 1, 0},
        {"unknown detail", 8, sizeof(P), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record = before;
        put<uint16_t>(record, AT(P, wQueueDepth), c.queueDepth);
        // A second changed field, so a controller that stored part of the record before refusing
        // would show it in the comparison with before.
        record[AT(P, bPOSTPromptTimeout)] = 99;
        record.resize(c.length);
        EXPECT_EQ(writeInChild("KDXC00001", kSetControllerParameters, c.detail, 0, record), kRefused);
        EXPECT_EQ(parameters("KDXC00001"), before);
    }
}

TEST_F(SimControllerSettings, TheCacheSplitWrittenIsReportedInSizesAndPercentages) {
    useTopology("default");
    std::vector<uint8_t> record = cacheRecord("KDXC00001");
    const auto total = field<uint16_t>(record, AT(C, wTotalMemorySize));
    ASSERT_GT(total, 0);
    // Read 0 and write 37 leaves the rest of the memory unassigned.
    const auto write = static_cast<uint16_t>(total * 37 / 100);
    put<uint16_t>(record, AT(C, wReadCacheSize), 0);
    put<uint16_t>(record, AT(C, wWriteCacheSize), write);
    // The percentage bytes in record are still those sensed at the start. The controller has to
    // take the split from the sizes and report percentages that match them.
    ASSERT_EQ(writeInChild("KDXC00001", kSetCacheConfiguration, 0, 0, record), 0);
    const std::vector<uint8_t> after = cacheRecord("KDXC00001");
    EXPECT_EQ(field<uint16_t>(after, AT(C, wReadCacheSize)), 0);
    EXPECT_EQ(field<uint16_t>(after, AT(C, wWriteCacheSize)), write);
    EXPECT_EQ(after[AT(C, bPercentReadCache)], 0);
    EXPECT_EQ(after[AT(C, bPercentWriteCache)], 37);

    // A quarter of the memory, rounded up: 512 gives 512 - 384 = 128, and 510 gives 510 - 382 =
    // 128. The write cache gets the remainder, so the two sizes add up to the total.
    const auto read = static_cast<uint16_t>(total - total * 3 / 4);
    put<uint16_t>(record, AT(C, wReadCacheSize), read);
    put<uint16_t>(record, AT(C, wWriteCacheSize), static_cast<uint16_t>(total - read));
    ASSERT_EQ(writeInChild("KDXC00001", kSetCacheConfiguration, 0, 0, record), 0);
    const std::vector<uint8_t> split = cacheRecord("KDXC00001");
    EXPECT_EQ(field<uint16_t>(split, AT(C, wReadCacheSize)), read);
    // The sum guards against rounding each share down on its own: 25.1 and 74.9 percent would
    // become 25 and 74, which leaves 99.
    EXPECT_EQ(split[AT(C, bPercentReadCache)] + split[AT(C, bPercentWriteCache)], 100);
    EXPECT_EQ(split[AT(C, bPercentReadCache)], 25);
}

TEST_F(SimControllerSettings, TheAcceleratorMapAndSwitchAreKeptPerLogicalDrive) {
    struct Case {
        const char* topology;
        const char* serial;
        unsigned off;  // the logical drive switched off
    };
    // Drive 35 has no bit in the 32-bit map of the fixed structure and needs the extended map;
    // drive 1 has a bit in either.
    for (const Case& c : {Case{"default", "KDXC00001", 1}, Case{"large", "KDXC00002", 35}}) {
        SCOPED_TRACE(c.topology);
        loadTopology(c.topology);
        std::vector<uint8_t> record = cacheRecord(c.serial);
        // An offset of 0 stands for a record without an extended map; then the 32-bit field in the
        // fixed structure is used.
        const auto extended = field<uint16_t>(record, AT(C, wOffsetToExtendedCacheDisabledMap));
        if (extended) {
            // Eight drives to a byte, lowest bit first: drive 35 is byte 35 / 8 = 4, bit 35 % 8 =
            // 3, so mask 0x08. The OR keeps the other drives' bits as sensed.
            record[extended + c.off / 8] |= static_cast<uint8_t>(1u << (c.off % 8));
        } else {
            put<uint32_t>(record, AT(C, dwCacheDisabledMap), 1u << c.off);
        }
        ASSERT_EQ(writeInChild(c.serial, kSetCacheConfiguration, 0, 0, record), 0);
        std::vector<uint8_t> after = cacheRecord(c.serial);
        const size_t map =
            extended ? field<uint16_t>(after, AT(C, wOffsetToExtendedCacheDisabledMap)) : AT(C, dwCacheDisabledMap);
        // Checks the clear bits as well as the set one, so a write that also switched off a
        // neighbour fails and prints its number.
        for (unsigned n = 0; n < (extended ? 64u : 32u); ++n) EXPECT_EQ(bitSet(after, map, n), n == c.off) << n;
        EXPECT_EQ(after[AT(C, bDisableFlag)], 0);

        after[AT(C, bDisableFlag)] = 1;
        ASSERT_EQ(writeInChild(c.serial, kSetCacheConfiguration, 0, 0, after), 0);
        EXPECT_EQ(cacheRecord(c.serial)[AT(C, bDisableFlag)], 1);
    }
}

TEST_F(SimControllerSettings, ACacheWriteTheControllerCannotHonourChangesNothing) {
    useTopology("large");
    const std::vector<uint8_t> before = cacheRecord("KDXC00002");
    const auto total = field<uint16_t>(before, AT(C, wTotalMemorySize));
    struct Case {
        const char* what;
        uint16_t read, write;
        uint16_t mapOffset;  // 0: as sensed
        size_t length;
    };
    // The first case asks for one unit more than the total. The other three use 0 and total, which
    // fills the module exactly, so the fault lies in the map offset or the length. An offset of 4
    // would put the map over the structure's own fields.
    const Case cases[] = {
        {"more memory than the module has", total, 1, 0, before.size()},
        {"extended map past the record", 0, total, 0xFFF0, before.size()},
        {"extended map inside the fixed structure", 0, total, 4, before.size()},
        {"record cut short", 0, total, 0, sizeof(C) - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record = before;
        put<uint16_t>(record, AT(C, wReadCacheSize), c.read);
        put<uint16_t>(record, AT(C, wWriteCacheSize), c.write);
        record[AT(C, bDisableFlag)] = 1;
        if (c.mapOffset) put<uint16_t>(record, AT(C, wOffsetToExtendedCacheDisabledMap), c.mapOffset);
        // Cut last, because the edits above need the complete fixed structure.
        record.resize(c.length);
        EXPECT_EQ(writeInChild("KDXC00002", kSetCacheConfiguration, 0, 0, record), kRefused);
        EXPECT_EQ(cacheRecord("KDXC00002"), before);
    }
}

TEST_F(SimControllerSettings, AControllerWithoutACacheModuleTakesNoCacheSetting) {
    useTopology("variety");
    std::vector<uint8_t> record = cacheRecord("KDXC10003");
    ASSERT_EQ(record[AT(C, bBoardPresent)], 0);
    // The record goes back exactly as sensed, with no edit that could be refused for its own sake.
    EXPECT_EQ(writeInChild("KDXC10003", kSetCacheConfiguration, 0, 0, record), kRefused);
    std::vector<uint8_t> disable(512, 0);
    disable[0] = 1;
    EXPECT_EQ(writeInChild("KDXC10003", kFlushDisableCache, 0, 0, disable), kRefused);
}

TEST_F(SimControllerSettings, FlushingKeepsTheAcceleratorOnAndDisablingSwitchesItOff) {
    useTopology("default");
    // The first byte selects the action: 0 flushes and leaves the accelerator on, 1 switches it
    // off, and 2 is refused. The disabling request comes last because its effect persists and
    // would hide what the refused one did to the flag.
    std::vector<uint8_t> request(512, 0);
    ASSERT_EQ(writeInChild("KDXC00001", kFlushDisableCache, 0, 0, request), 0);
    EXPECT_EQ(cacheRecord("KDXC00001")[AT(C, bDisableFlag)], 0);
    request[0] = 2;
    EXPECT_EQ(writeInChild("KDXC00001", kFlushDisableCache, 0, 0, request), kRefused);
    EXPECT_EQ(cacheRecord("KDXC00001")[AT(C, bDisableFlag)], 0);
    request[0] = 1;
    ASSERT_EQ(writeInChild("KDXC00001", kFlushDisableCache, 0, 0, request), 0);
    EXPECT_EQ(cacheRecord("KDXC00001")[AT(C, bDisableFlag)], 1);
}

TEST_F(SimControllerSettings, TheSurfaceSettingsWrittenAreReadBackWithTheRunStateKept) {
    for (const char* topology : {"default", "large"}) {
        SCOPED_TRACE(topology);
        loadTopology(topology);
        const std::string serial = std::string(topology) == "default" ? "KDXC00001" : "KDXC00002";
        std::vector<uint8_t> record = surfaceRecord(serial);
        const auto block = field<uint32_t>(record, AT(S, dwOffsetToControllerSurfaceAnalysis));
        // The edits below index the vector without range checks, so the block must first be shown
        // to start after the fixed fields and end inside the record.
        ASSERT_GE(block, AT(S, reserved1));
        ASSERT_LE(block + sizeof(A), record.size());
        put<uint16_t>(record, AT(S, wSurfaceDelay), 50);
        put<uint32_t>(record, block + AT(A, dwOptions), 3);
        put<uint16_t>(record, block + AT(A, wSurfaceAnalysisPriority), 0x40);
        put<uint16_t>(record, block + AT(A, wConcurrentIdleDelay), 50);
        // The idle-time fields hold one byte per day. Entry 1 is changed and entry 0 is not, so
        // the check below can show that the start time of entry 0 stayed at 0.
        record[block + AT(A, bExpectedIdleTimeStart) + 1] = 4;
        record[block + AT(A, bExpectedIdleTimeDuration) + 1] = 3;
        // The write must succeed with this value in it, and the sense afterwards must still give
        // 0, the controller's own figure.
        record[block + AT(A, bLastRunPercentComplete)] = 77;  // not the host's to set
        ASSERT_EQ(writeInChild(serial, kSetSurfaceStatus, kWholeSurfaceRecord, 0, record), 0);

        const std::vector<uint8_t> after = surfaceRecord(serial);
        const auto at = field<uint32_t>(after, AT(S, dwOffsetToControllerSurfaceAnalysis));
        EXPECT_EQ(field<uint16_t>(after, AT(S, wSurfaceDelay)), 50);
        EXPECT_EQ(field<uint32_t>(after, at + AT(A, dwOptions)), 3u);
        EXPECT_EQ(field<uint16_t>(after, at + AT(A, wSurfaceAnalysisPriority)), 0x40);
        EXPECT_EQ(field<uint16_t>(after, at + AT(A, wConcurrentIdleDelay)), 50);
        EXPECT_EQ(after[at + AT(A, bExpectedIdleTimeStart) + 1], 4);
        EXPECT_EQ(after[at + AT(A, bExpectedIdleTimeDuration) + 1], 3);
        EXPECT_EQ(after[at + AT(A, bExpectedIdleTimeStart)], 0);
        EXPECT_EQ(after[at + AT(A, bLastRunPercentComplete)], 0);
    }
}

TEST_F(SimControllerSettings, ASurfaceRecordTheControllerCannotTakeChangesNothing) {
    useTopology("default");
    const std::vector<uint8_t> before = surfaceRecord("KDXC00001");
    const auto block = field<uint32_t>(before, AT(S, dwOffsetToControllerSurfaceAnalysis));
    struct Case {
        const char* what;
        size_t offset;  // from the block's start; SIZE_MAX: the block offset itself
        uint32_t value;
        uint32_t detail;
    };
    // In the last case 0x40 is a priority the test above writes with success, so the detail 2 is
    // what gets refused. A duration of 24 is reported by one topology below; 30 is beyond a day.
    // The two SIZE_MAX cases move the block itself, once far past the end and once onto the
    // surface delay.
    const Case cases[] = {
        {"unknown priority", AT(A, wSurfaceAnalysisPriority), 0x50, kWholeSurfaceRecord},
        {"a day starting past midnight", AT(A, bExpectedIdleTimeStart) + 3, 25, kWholeSurfaceRecord},
        {"a day lasting more than a day", AT(A, bExpectedIdleTimeDuration) + 6, 30, kWholeSurfaceRecord},
        {"settings past the record", SIZE_MAX, 0x7FFFFFF0, kWholeSurfaceRecord},
        {"settings over the record's own fields", SIZE_MAX, AT(S, wSurfaceDelay), kWholeSurfaceRecord},
        {"unknown detail", AT(A, wSurfaceAnalysisPriority), 0x40, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record = before;
        put<uint16_t>(record, AT(S, wSurfaceDelay), 120);
        // This has to be tested first: block + SIZE_MAX wraps round to block - 1, and the byte
        // branch would write there.
        if (c.offset == SIZE_MAX) {
            put<uint32_t>(record, AT(S, dwOffsetToControllerSurfaceAnalysis), c.value);
        } else if (c.offset == AT(A, wSurfaceAnalysisPriority)) {
            put<uint16_t>(record, block + c.offset, static_cast<uint16_t>(c.value));
        } else {
            record[block + c.offset] = static_cast<uint8_t>(c.value);
        }
        EXPECT_EQ(writeInChild("KDXC00001", kSetSurfaceStatus, c.detail, 0, record), kRefused);
        EXPECT_EQ(surfaceRecord("KDXC00001"), before);
    }
}

TEST_F(SimControllerSettings, TheDelayAloneChangesOnlyTheSurfaceDelay) {
    useTopology("default");
    const std::vector<uint8_t> before = surfaceRecord("KDXC00001");
    ASSERT_EQ(writeInChild("KDXC00001", kSetSurfaceStatus, kDelayOnly, 0, delayRecord(120)), 0);
    std::vector<uint8_t> after = surfaceRecord("KDXC00001");
    EXPECT_EQ(field<uint16_t>(after, AT(S, wSurfaceDelay)), 120);
    // Puts the old delay back into the new record, so the comparison that follows proves that no
    // other byte moved.
    put<uint16_t>(after, AT(S, wSurfaceDelay), field<uint16_t>(before, AT(S, wSurfaceDelay)));
    EXPECT_EQ(after, before);
}

TEST_F(SimControllerSettings, TheTopologysSurfaceSettingsAreTheFirstReported) {
    useTopology("variety");
    const std::vector<uint8_t> record = surfaceRecord("KDXC10001");
    const auto at = field<uint32_t>(record, AT(S, dwOffsetToControllerSurfaceAnalysis));
    ASSERT_NE(at, 0u);
    EXPECT_EQ(field<uint16_t>(record, at + AT(A, wSurfaceAnalysisPriority)), 0x76);
    EXPECT_EQ(field<uint16_t>(record, at + AT(A, wConcurrentIdleDelay)), 50);
    EXPECT_EQ(record[at + AT(A, bExpectedIdleTimeStart) + 1], 22);
    // Start 22 and duration 6 end at 28, which is 4 on the next day, so a reported idle period may
    // run past midnight.
    EXPECT_EQ(record[at + AT(A, bExpectedIdleTimeDuration) + 1], 6);
    EXPECT_EQ(record[at + AT(A, bExpectedIdleTimeDuration) + 6], 24);
}

TEST_F(SimControllerSettings, AControllerWithoutSurfaceSettingsReportsNoneAndKeepsOnlyTheDelay) {
    useTopology("variety");
    std::vector<uint8_t> record = surfaceRecord("KDXC10003");
    ASSERT_EQ(field<uint32_t>(record, AT(S, dwOffsetToControllerSurfaceAnalysis)), 0u);
    put<uint16_t>(record, AT(S, wSurfaceDelay), 70);
    // The full-record form is accepted even with no settings block. The write must store the delay
    // and must not create a block: the comparison includes the offset, which has to remain 0.
    ASSERT_EQ(writeInChild("KDXC10003", kSetSurfaceStatus, kWholeSurfaceRecord, 0, record), 0);
    EXPECT_EQ(surfaceRecord("KDXC10003"), record);
}

TEST_F(SimControllerSettings, TheMnpDelayWrittenIsReportedAndOneAboveAnHourIsRefused) {
    useTopology("storage-system");
    ASSERT_EQ(writeInChild("KDXC00501", kSetMnpDelay, 0, 0, delayRecord(15)), 0);
    EXPECT_EQ(mnpDelay("KDXC00501"), 15);
    EXPECT_EQ(mnpDelay("KDXC00502"), 15);
    ASSERT_EQ(writeInChild("KDXC00501", kSetMnpDelay, 0, 0, delayRecord(60)), 0);
    EXPECT_EQ(mnpDelay("KDXC00501"), 60);
    // 61 is the first value above the 60 just accepted, and 0xFFFF the largest the field can hold.
    // After either, the earlier 60 must stand.
    for (uint16_t refused : {61, 0xFFFF}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(writeInChild("KDXC00501", kSetMnpDelay, 0, 0, delayRecord(refused)), kRefused);
        EXPECT_EQ(mnpDelay("KDXC00501"), 60);
    }
    ASSERT_EQ(writeInChild("KDXC00501", kSetMnpDelay, 0, 0, delayRecord(0)), 0);
    EXPECT_EQ(mnpDelay("KDXC00501"), 0);
}

}  // namespace sim_controller_settings_test
