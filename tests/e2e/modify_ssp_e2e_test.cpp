// The modify command's presentation groups through the real program: SSP switched off and on,
// access lists masked and unmasked, with their questions, and the checks of the host-mode and
// connection-name group; each change is seen by the next run's listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"
#include "tests/support/request_log.h"

namespace {

using kdxtest::sspAdapter;

const char kBox[] = "storage-system.json";
const std::vector<std::string> kController = {"ctrl", "ch=lab array"};

std::string error(const std::string& message) { return "\nError: " + message + "\n\n"; }

const char kAccessQuestion[] =
    "\nWarning: This operation will disable access to one or more logical drives on\n"
    "         this controller. As future writes to these drives will fail, make sure\n"
    "         the logical drives are not in use before continuing. Continue? (y/n) \n";

std::vector<std::string> operator+(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class ModifySsp : public kdxtest::SimTopologyTest {
protected:
    std::vector<std::string> line(std::vector<std::string> target, const std::vector<std::string>& words) const {
        target.insert(target.end(), words.begin(), words.end());
        return target;
    }
    std::vector<std::string> onController(const std::vector<std::string>& words) const {
        return line(kController, {"modify"}) + words;
    }
    std::vector<std::string> onDrive(const std::vector<std::string>& words) const {
        return line(kController, {"logicaldrive", "1", "modify"}) + words;
    }
    std::string sspState() {
        const std::string detail = run(kBox, line(kController, {"show", "detail"})).out;
        const std::string::size_type at = detail.find("   SSP State: ");
        return at == std::string::npos ? "" : detail.substr(at + 14, detail.find('\n', at) - at - 14);
    }
    // The ACCESS CONTROL OUT requests sent so far: every write of the presentation state.
    std::size_t accessWrites() {
        useTopology(kBox);
        return readRequestLog(m_setup.stateFile, "call = 'scsi' AND opcode = 135").size();
    }
    std::string listing(const std::string& hostA, const std::string& hostB) {
        return "\nKDX Voskar 50 Storage in lab array\n" +
               sspAdapter("502AB5D400000001", "hostA", "Local", "Online", "Windows") + "      logicaldrive 1 is " +
               hostA + "\n" + sspAdapter("502AB5D5000000EF", "hostB", "Remote", "Online", "Linux") +
               "      logicaldrive 1 is " + hostB + "\n\n";
    }
    void expectListing(const std::string& hostA, const std::string& hostB) {
        expectRun(kBox, line(kController, {"show", "ssp"}), listing(hostA, hostB));
    }
};

TEST_F(ModifySsp, SwitchingOffAsksNothingAndSwitchingOnAsksUnlessForced) {
    ASSERT_EQ(sspState(), "Enabled");
    expectRun(kBox, onController({"ssp=off"}), "");
    EXPECT_EQ(sspState(), "Disabled");

    const std::size_t writes = accessWrites();
    for (const char* answer : {"n", "yes", "", " y"}) {
        const kdxtest::CliRun declined = run(kBox, onController({"ssp=on"}), answer);
        EXPECT_EQ(declined.out, kAccessQuestion) << "answer '" << answer << "'";
        EXPECT_EQ(declined.status, 0);
    }
    EXPECT_EQ(accessWrites(), writes) << "a declined question writes nothing";
    EXPECT_EQ(sspState(), "Disabled");

    const kdxtest::CliRun confirmed = run(kBox, onController({"ssp=on"}), "Y\n");
    EXPECT_EQ(confirmed.out, kAccessQuestion);
    EXPECT_EQ(confirmed.status, 0);
    EXPECT_EQ(sspState(), "Enabled");

    expectRun(kBox, onController({"ssp=off"}), "");
    expectRun(kBox, onController({"ssp=on", "forced"}), "");
    EXPECT_EQ(sspState(), "Enabled");
}

TEST_F(ModifySsp, AStateWriteTheBoxRefusesIsReportedAndChangesNothing) {
    // Refused with the access key and again with the empty key.
    expectRefusedWrite(kBox, "scsi 0x87 2 scsi=2 key=5 asc=0x24 ascq=0", onController({"ssp=off"}));
    EXPECT_EQ(sspState(), "Enabled");
}

// The fixture box's hostB reaches logical drive 1 through its own list, so masking it there takes
// that access away.
TEST_F(ModifySsp, MaskingAsksAndUnmaskingDoesNot) {
    const char kFixture[] = "discovery.json";
    const std::vector<std::string> drive = {"ctrl", "ch=fixture box", "logicaldrive", "1", "modify"};
    const auto expectFixture = [&](const std::string& hostB) {
        expectRun(kFixture, {"ctrl", "ch=fixture box", "show", "ssp"},
                  "\nKDX Voskar 50 Storage in fixture box\n" +
                      sspAdapter("502AB5D400000401", "hostA", "Local", "Online", "Windows") +
                      "      logicaldrive 1 is unmasked\n" +
                      sspAdapter("502AB5D5000004EF", "hostB", "Remote", "Offline", "Linux") +
                      "      logicaldrive 1 is " + hostB + "\n\n");
    };
    const auto writes = [&] {
        useTopology(kFixture);
        return readRequestLog(m_setup.stateFile, "call = 'scsi' AND opcode = 135").size();
    };
    expectFixture("unmasked");
    const std::size_t before = writes();
    const kdxtest::CliRun declined = run(kFixture, drive + std::vector<std::string>{"mask=hostB"}, "n\n");
    EXPECT_EQ(declined.out, kAccessQuestion);
    EXPECT_EQ(declined.status, 0);
    EXPECT_EQ(writes(), before) << "a declined question writes nothing";
    expectFixture("unmasked");

    const kdxtest::CliRun confirmed = run(kFixture, drive + std::vector<std::string>{"mask=hostB"}, "y\n");
    EXPECT_EQ(confirmed.out, kAccessQuestion);
    EXPECT_EQ(confirmed.status, 0);
    expectFixture("masked");
    expectRun(kFixture, drive + std::vector<std::string>{"unmask=hostB"}, "");
    expectFixture("unmasked");
    expectRun(kFixture, drive + std::vector<std::string>{"mask=502AB5D5000004EF", "forced"}, "");
    expectFixture("masked");
    expectRun(kFixture, drive + std::vector<std::string>{"unmask=all"}, "");
    expectFixture("unmasked");
    // Masking no one takes nothing away; unmasking no one leaves everyone masked.
    expectRun(kFixture, drive + std::vector<std::string>{"mask=none"}, "");
    expectRun(kFixture, drive + std::vector<std::string>{"unmask=none"}, kAccessQuestion);
    expectFixture("unmasked");
}

// On the lab array both hosts start out reaching every logical drive. Each line's change is seen
// by the next listing: by connection name, by adapter id, "all", and "none" (masking no one
// unmasks everyone; unmasking no one masks everyone).
TEST_F(ModifySsp, OnTheLabArrayEveryMaskAndUnmaskIsSeenByTheNextListing) {
    struct Step {
        std::vector<std::string> words;
        std::string hostA;
        std::string hostB;
    };
    const std::vector<Step> steps = {
        {{"mask=hostB", "forced"}, "unmasked", "masked"},
        {{"mask=hostB", "forced"}, "unmasked", "masked"},
        {{"unmask=hostB"}, "unmasked", "unmasked"},
        {{"mask=502AB5D400000001", "forced"}, "masked", "unmasked"},
        {{"unmask=502AB5D400000001"}, "unmasked", "unmasked"},
        {{"mask=502AB5D5000000EF", "forced"}, "unmasked", "masked"},
        {{"unmask=502AB5D5000000EF", "mask=hostA", "forced"}, "masked", "unmasked"},
        {{"unmask=all"}, "unmasked", "unmasked"},
        {{"mask=all", "forced"}, "masked", "masked"},
        {{"mask=none"}, "unmasked", "unmasked"},
        {{"unmask=none", "forced"}, "masked", "masked"},
        {{"unmask=hostA,hostB"}, "unmasked", "unmasked"},
    };
    expectListing("unmasked", "unmasked");
    for (const Step& step : steps) {
        const kdxtest::CliRun result = run(kBox, onDrive(step.words));
        std::string typed;
        for (const std::string& word : step.words) typed += word + " ";
        EXPECT_EQ(result.out, "") << typed;
        EXPECT_EQ(result.status, 0) << typed;
        EXPECT_EQ(run(kBox, line(kController, {"show", "ssp"})).out, listing(step.hostA, step.hostB)) << typed;
    }
}

// A host that reaches every logical drive and is masked from one of them keeps the others.
TEST_F(ModifySsp, MaskingOneDriveOfAHostThatReachesEveryDriveLeavesItTheOthers) {
    m_setup.topology = std::string(KDX_SOURCE_DIR) + "/tests/e2e/two-volume-box.json";
    m_setup.stateFile = m_directory + "/two-volume-box.db";
    const std::vector<std::string> box = {"ctrl", "ch=two volumes"};
    const auto expectTwoVolumes = [&](const std::string& hostB1, const std::string& hostB2) {
        const kdxtest::CliRun shown = kdxtest::runCli(m_setup, line(box, {"show", "ssp"}));
        EXPECT_EQ(shown.out, "\nKDX Voskar 50 Storage in two volumes\n" +
                                 sspAdapter("502AB5D400000601", "hostA", "Local", "Online", "Windows") +
                                 "      logicaldrive 1 is unmasked\n      logicaldrive 2 is unmasked\n" +
                                 sspAdapter("502AB5D5000006EF", "hostB", "Remote", "Online", "Linux") +
                                 "      logicaldrive 1 is " + hostB1 + "\n      logicaldrive 2 is " + hostB2 + "\n\n");
    };
    expectTwoVolumes("unmasked", "unmasked");
    const kdxtest::CliRun masked = kdxtest::runCli(m_setup, line(box, {"ld", "1", "modify", "mask=hostB", "forced"}));
    EXPECT_EQ(masked.out, "");
    EXPECT_EQ(masked.status, 0);
    expectTwoVolumes("masked", "unmasked");
    kdxtest::runCli(m_setup, line(box, {"ld", "2", "modify", "mask=hostB", "forced"}));
    expectTwoVolumes("masked", "masked");
    kdxtest::runCli(m_setup, line(box, {"ld", "1", "modify", "unmask=hostB"}));
    expectTwoVolumes("unmasked", "masked");
}

TEST_F(ModifySsp, ParameterChecksAndTheirMessages) {
    struct Case {
        std::vector<std::string> line;
        std::string output;
        int status;
    };
    const std::string entered = "\nCommand Line Entered: \n   ";
    const std::vector<Case> cases = {
        {line(kController, {"modify"}), error("Expecting \"<target> modify [param[=value]]\""), 1},
        {onController({"ssp"}), error("Syntax error at \"ssp\""), 1},
        {onController({"ssp=maybe"}), error("maybe"), 1},
        {onController({"ssp=on", "rebuildpriority=high"}),
         entered + "controller chassisname=\"lab array\" modify ssp=on rebuildpriority=high\n" +
             error("\"rebuildpriority\"  See help for usage."),
         1},
        // Only the first parameter picks the group: "forced" first, or a word of no group, does
        // nothing at all.
        {onController({"forced", "ssp=on"}), "", 0},
        {onController({"drivetype=sas"}), "", 0},
        {onDrive({"mask=all", "rebuildpriority=high"}),
         entered + "controller chassisname=\"lab array\" logicaldrive 1 modify mask=\"all\" rebuildpriority=high\n" +
             error("\"rebuildpriority\"  See help for usage."),
         1},
        {onController({"hostmode=Default"}), error("See help for command usage."), 1},
        {onController({"adapterid=502AB5D400000001"}), error("See help for command usage."), 1},
        {onDrive({"adapterid=502AB5D400000001", "connectionname=Host1"}),
         error("The specified target must be a controller."), 1},
        {onController({"adapterid=502AB5D400000001", "connectionname=Host1", "forced"}),
         entered +
             "controller chassisname=\"lab array\" modify adapterid=\"502AB5D400000001\" "
             "connectionname=\"Host1\" forced\n" +
             error("\"forced\"  See help for usage."),
         1},
        {onController({"hostmode=Linux", "connectionname=nobody"}),
         error("Specifier nobody was not found. Could not change hostmode."), 1},
    };
    run(kBox, line(kController, {"show"}));
    const std::size_t writes = accessWrites();
    for (const Case& c : cases) {
        const kdxtest::CliRun result = run(kBox, c.line);
        std::string typed;
        for (const std::string& word : c.line) typed += word + " ";
        EXPECT_EQ(result.out, c.output) << typed;
        EXPECT_EQ(result.status, c.status) << typed;
    }
    EXPECT_EQ(accessWrites(), writes);
    expectListing("unmasked", "unmasked");
}

TEST_F(ModifySsp, AHostModeQueryListsTheModesAndChangesNothing) {
    expectRun(kBox, onController({"adapterid=502AB5D400000001", "hostmode=?"}),
              "\nAvailable options are:\n   Default (default value)\n   Windows (current value)\n   Linux\n"
              "   Unix\n   Cluster\n   Virtual\n   Legacy\n\n");
    expectListing("unmasked", "unmasked");
}

TEST_F(ModifySsp, HostModeAndConnectionNameTakeExactlyOneController) {
    // The host's own controller and the storage system's are both selected.
    expectRun("discovery.json", {"ctrl", "all", "modify", "connectionname=Host1", "adapterid=502AB5D400000401"},
              error("Only one controller can be specified for this operation."), 1);
}

}  // namespace
