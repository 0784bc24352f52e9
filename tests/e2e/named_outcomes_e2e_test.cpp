// Reads that end with an outcome the storage module has a name for: a field of the command or of
// its parameter list refused, or a transfer that came out longer or shorter than its buffer. The
// read is a failed read of what it would have read, not a controller lost: the controller stays
// selected and is listed without what that read gives. A discovery that ends so still fails the
// listing, since the devices it would have found are not known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"

namespace {

const char kControllers[] = "config.json";

// The four named outcomes, as a controller or the library gives them.
const char* const kNamedOutcomes[] = {"status=0 command=0xFF scsi=2 key=5 asc=0x24 ascq=0",
                                      "status=0 command=0xFF scsi=2 key=5 asc=0x26 ascq=0", "status=0x8000000D",
                                      "status=0x8000000C"};

// The controller in slot 4 read up to its cache: its identity and status, but none of the cache's
// lines nor of the settings read after it.
const char kWithoutItsCache[] =
    "\nKDX Weskil 60 in Slot 4\n"
    "   Bus Interface: PCI\n"
    "   Slot: 4\n"
    "   Serial Number: KDXC30001\n"
    "   Cache Serial Number: KDXK30001\n"
    "   RAID 6 (PKW) Status: Disabled\n"
    "   Controller Status: Not OK\n"
    "   Chassis Slot: \n"
    "   Hardware Revision: Rev Unknown\n"
    "   Firmware Version: 3.10\n"
    "   SATA NCQ Supported: False\n\n";

const char kUnreadController[] =
    "\nError: An error occurred when communicating to the controller specified by\n"
    "       \"all\". Check hardware and connections.\n\n";

class NamedOutcome : public kdxtest::SimTopologyTest, public ::testing::WithParamInterface<const char*> {
protected:
    kdxtest::CliRun faulted(const std::string& fault, const std::vector<std::string>& arguments) {
        run(kControllers, {"ctrl", "all", "show"});
        kdxtest::runSimTool(m_setup, "fault " + fault);
        return run(kControllers, arguments);
    }
};

// The cache configuration (0xC1) ends with the outcome on every read: the controller is listed
// without it, and a change of the cache, which needs what was not read, is refused and sends
// nothing.
TEST_P(NamedOutcome, ACacheReadEndingSoListsTheControllerWithoutItsCache) {
    const std::string fault = std::string("bmic 0xC1 20 ") + GetParam();
    const kdxtest::CliRun shown = faulted(fault, {"ctrl", "slot=4", "show"});
    EXPECT_EQ(shown.out, kWithoutItsCache);
    EXPECT_EQ(shown.status, 0);
    const std::size_t before = writes().size();
    const kdxtest::CliRun changed = faulted(fault, {"ctrl", "slot=4", "modify", "cacheratio=50/50"});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(writes().size(), before);
}

// A logical drive's status (0x12) ends with the outcome while the arrays are discovered: the
// arrays are not known, so the listing is not given as though the controller had none.
TEST_P(NamedOutcome, ADiscoveryReadEndingSoStillFailsTheListing) {
    const kdxtest::CliRun shown = faulted(std::string("bmic 0x12 1 ") + GetParam(), {"ctrl", "all", "show", "config"});
    EXPECT_EQ(shown.out, kUnreadController);
    EXPECT_EQ(shown.status, 1);
}

INSTANTIATE_TEST_SUITE_P(EachOutcome, NamedOutcome, ::testing::ValuesIn(kNamedOutcomes),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::to_string(info.index); });

}  // namespace
