// A local controller's NVRAM in the layout of its board, and a board of no known layout or a
// controller of a storage system refusing it.
#include "tests/sim/sim_fixture.h"

#include "commands/structures/cache_nvram_event_structures.h"

#include <cstddef>
#include <fstream>

namespace {

constexpr uint8_t kReadLocalNvram = 0x43;
constexpr uint32_t kConfigurationSignature = 0x4B445853;

class SimLocalNvram : public SimFixture {
protected:
    // One local controller of that board in slot 3.
    IMHANDLE controllerOfBoard(const std::string& board) {
        // Each call overwrites the same file and loads it again, so the handle has to be fetched
        // after the load.
        const std::string path = m_dir + "/board.json";
        // The board goes into the JSON as text, so the caller passes it in the form the topology
        // file uses, such as 0x4A2B1A7C.
        std::ofstream(path) << R"({"controllers": [{"slot": 3, "model_code": ")" << board
                            << R"(", "serial": "KDXC9401"}]})";
        EXPECT_EQ(runCli("load " + path), 0);
        return firstLocalController();
    }
};

TEST_F(SimLocalNvram, EachBoardAnswersInItsOwnLayoutWithItsBoardAsItsRegistersHoldIt) {
    struct Case {
        const char* board;
        uint32_t length;
        size_t boardAt;  // where the layout keeps the board; past the record when it keeps none
        size_t signatureAt;
        size_t slotAt;
    };
    // An offset equal to the record length means that the layout has no such field, and the
    // matching check is skipped. The first row thus checks neither board nor slot, and the second
    // checks the board but not the slot.
    const Case cases[] = {
        {"0x4A2B1A70", 1024, 1024, offsetof(_ORVATH_LOCAL_NVRAM, dwGlobalConfigurationSignature), 1024},
        {"0x4A2B1A84", 1024, offsetof(_ULVANE_LOCAL_NVRAM, dwBoardID),
         offsetof(_ULVANE_LOCAL_NVRAM, dwGlobalConfigurationSignature), 1024},
        {"0x4A2B1A7C", 1024, offsetof(_KESTRIN_LOCAL_NVRAM, dwBoardID),
         offsetof(_KESTRIN_LOCAL_NVRAM, dwGlobalConfigurationSignature), offsetof(_KESTRIN_LOCAL_NVRAM, bPCISlot)},
        {"0x4A2B1A7D", 8192, offsetof(_PENDREL_LOCAL_NVRAM, dwBoardID),
         offsetof(_PENDREL_LOCAL_NVRAM, dwGlobalConfigurationSignature), offsetof(_PENDREL_LOCAL_NVRAM, bPCISlot)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        const uint32_t subsystem = static_cast<uint32_t>(std::stoul(c.board, nullptr, 16));
        BmicAnswer a = bmic(controllerOfBoard(c.board), kReadLocalNvram, 0, 0, c.length);
        EXPECT_EQ(a.status, 0u);
        ASSERT_EQ(a.record.bScsiStatus, 0);
        // The size must hold before the fields are read, because the offsets below index into the
        // data.
        ASSERT_EQ(a.data.size(), c.length);
        EXPECT_EQ(field<uint32_t>(a.data, c.signatureAt), kConfigurationSignature);
        if (c.boardAt < c.length) {
            // The board is expected with its 16-bit halves swapped: 0x4A2B1A84 in the topology
            // reads back as 0x1A844A2B.
            EXPECT_EQ(field<uint32_t>(a.data, c.boardAt), (subsystem << 16) | (subsystem >> 16));
        }
        if (c.slotAt < c.length) {
            // 3 is the slot that controllerOfBoard writes into the topology.
            EXPECT_EQ(a.data[c.slotAt], 3);
        }
    }
}

TEST_F(SimLocalNvram, ABoardOfNoKnownLayoutRefusesTheRead) {
    BmicAnswer a = bmic(controllerOfBoard("0x4A2B1A9C"), kReadLocalNvram, 0, 0, 1024);
    EXPECT_EQ(a.record.bScsiStatus, 2);
    // Sense key 5 is ILLEGAL REQUEST, so the read is refused as a command and does not come back
    // as an empty record.
    EXPECT_EQ(a.senseKey(), 0x05);
}

TEST_F(SimLocalNvram, AStorageSystemsControllerKeepsNoLocalNvram) {
    useTopology("storage-system");
    int remotes = 0;
    for (IMHANDLE controller : everyController()) {
        // rfind with position 0 can match only at the start, which makes this a prefix test;
        // controllers with other serials are passed over.
        if (serialOf(controller).rfind("KDXC005", 0) != 0) continue;
        ++remotes;
        BmicAnswer a = bmic(controller, kReadLocalNvram, 0, 0, 1024);
        EXPECT_EQ(a.record.bScsiStatus, 2) << serialOf(controller);
    }
    // Without this count the test would also pass if no serial matched and the loop checked
    // nothing.
    EXPECT_EQ(remotes, 2);
}

}  // namespace
