// The modify command's drive actions through the real program: locator lights switched on and off
// (the lights the simulated controller keeps), a drive erased, stopped and returned to use, the
// checks of each group with its messages, an erase that asks nothing and takes no "forced",
// refused writes, and the request to fail a drive, which the command line checks and then ends.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"
#include "tests/support/request_log.h"

namespace modify_drive_e2e_test {

using kdxtest::error;

constexpr int kSetMaintenance = 0x16;
constexpr int kEraseDrive = 0xE4;
constexpr int kFailPhysicalDrive = 0xF1;

const char kNotSupported[] =
    "\nError: This operation is not supported with the current configuration. Use the \n"
    "       \"show\" command on devices to show additional details about the\n"
    "       configuration.\n\n";

const char kDeleteOptions[] = "\nAvailable options are:\n   no (default value)\n   yes\n\n";

const char kPatternOptions[] =
    "\nAvailable options are:\n"
    "   zero pattern\n"
    "   random / zero pattern\n"
    "   random / random / zero pattern (default value)\n\n";

std::vector<std::string> words(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// What the simulated controller keeps of its lights: the blink duration written last and the
// positions whose flag asks for blinking (a drive's number on a controller with the SAS feature set).
struct Lights {
    uint32_t duration = 0;
    std::set<int> blinking;
};

// The lights of the first controller that keeps any, or of the controller with the serial number.
Lights lightsIn(const std::string& database, const std::string& serial = "") {
    Lights lights;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << database;
        sqlite3_close(db);
        return lights;
    }
    sqlite3_stmt* statement = nullptr;
    const std::string query =
        "SELECT bytes FROM controller_records WHERE kind = 'maintenance'" +
        (serial.empty() ? std::string() : " AND controller_id = (SELECT id FROM controllers WHERE serial = ?)");
    sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr);
    if (statement != nullptr && !serial.empty()) sqlite3_bind_text(statement, 1, serial.c_str(), -1, SQLITE_TRANSIENT);
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 0));
        const int size = sqlite3_column_bytes(statement, 0);
        // Set time (8 bytes), duration, elapsed part, then one flag byte per position.
        if (size >= 16) lights.duration = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | uint32_t{bytes[11]} << 24;
        for (int i = 16; i < size; ++i)
            if (bytes[i] & 1) lights.blinking.insert(i - 16);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return lights;
}

// Locator lights on the "config" topology: drives 1I:1:1 to 1I:1:12 are numbers 0 to 11, 2I:2:1 to
// 2I:2:4 numbers 12 to 15; array A holds 1I:1:1 and 1I:1:2, array B 1I:1:3 to 1I:1:5 with the
// spare 2I:2:3; 2I:2:4 has failed.
class ModifyLed : public kdxtest::ConfigWriteTest {
protected:
    std::vector<std::string> onDrives(const std::string& drives, const std::vector<std::string>& parameters) {
        return words({"ctrl", "slot=4", "pd", drives, "modify"}, parameters);
    }
    Lights lights() {
        useTopology(kTopology);
        return lightsIn(m_setup.stateFile);
    }
    std::size_t lightWrites() {
        useTopology(kTopology);
        return readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = " + std::to_string(kSetMaintenance))
            .size();
    }
};

TEST_F(ModifyLed, OnAddsTheDrivesToThoseBlinkingAndOffStopsOnlyTheNamedOnes) {
    expectRun(kTopology, onDrives("1I:1:6", {"led=on"}), "");
    expectRun(kTopology, onDrives("1I:1:7", {"led=on"}), "");
    EXPECT_EQ(lights().blinking, (std::set<int>{5, 6}));
    // An hour, in tenths of a second, and one more.
    EXPECT_EQ(lights().duration, 36001u);

    expectRun(kTopology, onDrives("1I:1:6", {"led=off"}), "");
    EXPECT_EQ(lights().blinking, (std::set<int>{6}));
    EXPECT_EQ(lights().duration, 36001u) << "the others keep their time";
    // The drives stay as they were listed.
    EXPECT_NE(config({"ctrl", "slot=4", "pd", "1I:1:6", "show"}).out.find("         Status: OK\n"), std::string::npos);
}

TEST_F(ModifyLed, AnArrayBlinksItsDataDrivesAndSparesAndARefusedTargetLeavesTheOthersBlinking) {
    expectRun(kTopology, {"ctrl", "slot=4", "array", "B", "modify", "led=on"}, "");
    EXPECT_EQ(lights().blinking, (std::set<int>{2, 3, 4, 14}));
    // The failed drive among the unassigned ones, the last, is refused; the others blink all the same.
    const std::string notSupported = kNotSupported;
    expectRun(kTopology, onDrives("allunassigned", {"led=on"}),
              notSupported.substr(0, notSupported.size() - 1) +
                  "       Completed before the failure: physicaldrives 1I:1:6, 1I:1:7, 1I:1:8,\n"
                  "       1I:1:9, 1I:1:10, 1I:1:11, 1I:1:12, 2I:2:1 and 2I:2:2 were changed.\n\n",
              1);
    EXPECT_EQ(lights().blinking, (std::set<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    expectRun(kTopology, {"ctrl", "slot=4", "array", "B", "modify", "led=off"}, "");
    EXPECT_EQ(lights().blinking, (std::set<int>{5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST_F(ModifyLed, TheChecksReportAndSwitchNoLight) {
    struct Case {
        std::vector<std::string> line;
        std::string output;
    };
    const std::vector<Case> cases = {
        {onDrives("all", {"led=blink"}), error("blink")},
        {onDrives("1I:1:6", {"led=on", "forced"}),
         "\nCommand Line Entered: \n   controller slot=4 physicaldrive 1i:1:6 modify led=on forced\n" +
             error("\"forced\"  See help for usage.")},
        // A failed drive is not offered the lights.
        {onDrives("2I:2:4", {"led=on"}), kNotSupported},
    };
    run(kTopology, {"ctrl", "all", "show"});
    const std::size_t writes = lightWrites();
    for (const Case& c : cases) {
        const kdxtest::CliRun result = config(c.line);
        EXPECT_EQ(result.out, c.output) << c.line[3] << " " << c.line[5];
        EXPECT_EQ(result.status, 1) << c.line[3] << " " << c.line[5];
    }
    EXPECT_EQ(lightWrites(), writes);
    EXPECT_TRUE(lights().blinking.empty());
}

TEST_F(ModifyLed, ARefusedWriteIsReportedAndNoLightChanges) {
    expectRun(kTopology, onDrives("1I:1:6", {"led=on"}), "");
    expectRefusedWrite(kTopology, "bmic 0x16 1 scsi=2 key=5 asc=0x24 ascq=0", onDrives("1I:1:7", {"led=on"}));
    EXPECT_EQ(lights().blinking, (std::set<int>{5}));
}

// An external SAS shelf: drives 1I:1:1 to 1I:1:3 (numbers 0 to 2, the last one failed) in the
// cage of its enclosure, and the failed 1I:2:1 (number 3) in a box without an enclosure, so that
// it hangs on the storage system itself.
const char kShelf[] = R"({"name": "shelf", "controllers": [
  {"slot": 2, "model_code": "0x4A2B1A7C", "serial": "KDXC05402", "storage_systems": [{
    "port": 1, "product_id": "KDX SAS BOX 2000", "chassis_serial": "KDXS05420", "box_name": "shelf",
    "access_control": {"enabled": false},
    "controllers": [{"serial": "KDXC05421", "role": "active", "model_code": "0x4A2B3002"}],
    "physical_drives": [
      {"location": "1I:1:1", "serial": "KXS54201", "blocks": 585871964, "model": "QV      KX0300SAS15", "interface": "SAS"},
      {"location": "1I:1:2", "serial": "KXS54202", "blocks": 585871964, "model": "QV      KX0300SAS15", "interface": "SAS"},
      {"location": "1I:1:3", "serial": "KXS54203", "blocks": 585871964, "model": "QV      KX0300SAS15", "interface": "SAS",
       "status": "failed"},
      {"location": "1I:2:1", "serial": "KXS54204", "blocks": 585871964, "model": "QV      KX0300SAS15", "interface": "SAS",
       "status": "failed"}],
    "enclosures": [{"box": 1, "kind": "storage", "port": "1I", "bays": 12, "serial": "KDXE05420"}]}]}]})";

class ModifyLedExternal : public kdxtest::SimTopologyTest {
protected:
    void SetUp() override {
        SimTopologyTest::SetUp();
        m_setup.topology = m_directory + "/shelf.json";
        m_setup.stateFile = m_directory + "/shelf.db";
        std::ofstream(m_setup.topology) << kShelf;
    }
    kdxtest::CliRun ledOn(const std::string& drive) {
        return runCli(m_setup, {"ctrl", "csn=KDXS05420", "pd", drive, "modify", "led=on"});
    }
    Lights shelfLights() { return lightsIn(m_setup.stateFile, "KDXC05421"); }
};

// A drive of the shelf that is not offered the lights itself is blinked through the shelf's
// first enclosure, which blinks the drives of its cage; one whose parent is its cage is refused.
TEST_F(ModifyLedExternal, ADriveOnTheStorageSystemItselfIsBlinkedThroughItsEnclosure) {
    kdxtest::CliRun result = ledOn("1I:1:3");
    EXPECT_EQ(result.out, kNotSupported);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(shelfLights().blinking.empty());

    result = ledOn("1I:2:1");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(shelfLights().blinking, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(shelfLights().duration, 36001u);
}

// The request to fail a drive: checked, then ended without failing anything. Only drives behind
// an external SAS shelf's controllers may be failed this way.
class ModifyFailPd : public kdxtest::SimTopologyTest {
protected:
    std::size_t failRequests(const char* topology) {
        useTopology(topology);
        return readRequestLog(m_setup.stateFile, "opcode = " + std::to_string(kFailPhysicalDrive)).size();
    }
};

TEST_F(ModifyFailPd, TheChecksReportInOrderAndNothingIsEverFailed) {
    struct Case {
        const char* topology;
        std::vector<std::string> line;
        std::string output;
        int status;
    };
    const std::vector<Case> cases = {
        {"variety.json", {"ctrl", "ch=sas shelf", "pd", "1I:1:1", "modify", "failpd"}, "", 0},
        {"variety.json", {"ctrl", "ch=sas shelf", "pd", "all", "modify", "failpd"}, "", 0},
        {"config.json",
         {"ctrl", "slot=4", "pd", "1I:1:6", "modify", "failpd"},
         error("This operation is only available for physical drives connected to an\n       LUNAVEX."),
         1},
        {"config.json",
         {"ctrl", "slot=4", "array", "A", "modify", "failpd"},
         error("The specified target must be a physical drive."),
         1},
        // The leftover is reported before the target.
        {"config.json",
         {"ctrl", "slot=4", "array", "A", "modify", "failpd", "forced"},
         "\nCommand Line Entered: \n   controller slot=4 array A modify failpd forced\n" +
             error("\"forced\"  See help for usage."),
         1},
        {"variety.json",
         {"ctrl", "ch=sas shelf", "ld", "1", "modify", "failpd"},
         error("The specified target must be a physical drive."),
         1},
    };
    for (const Case& c : cases) {
        const kdxtest::CliRun result = run(c.topology, c.line);
        EXPECT_EQ(result.out, c.output) << c.line[1] << " " << c.line[3];
        EXPECT_EQ(result.status, c.status) << c.line[1] << " " << c.line[3];
    }
    EXPECT_EQ(failRequests("variety.json"), 0u);
    EXPECT_EQ(failRequests("config.json"), 0u);
    EXPECT_NE(run("variety.json", {"ctrl", "ch=sas shelf", "pd", "1I:1:1", "show"}).out.find("Status: OK\n"),
              std::string::npos);
}

// Erase on a controller of 256 physical units that supports it: array A holds 1I:1:1 and 1I:1:2
// with the spare 1I:1:3; 1I:1:4 and 1I:1:5 are unassigned; 1I:1:6 has been erased and waits to
// be returned to use.
class ModifyErase : public kdxtest::SimTopologyTest {
protected:
    kdxtest::CliRun onDrives(const std::string& drives, const std::vector<std::string>& parameters,
                             const std::string& input = "") {
        useDriveActions();
        return kdxtest::runCli(m_setup, words({"ctrl", "slot=2", "pd", drives, "modify"}, parameters), input);
    }
    void expectOnDrives(const std::string& drives, const std::vector<std::string>& parameters,
                        const std::string& expected, int status, const std::string& input = "") {
        const kdxtest::CliRun result = onDrives(drives, parameters, input);
        EXPECT_EQ(result.out, expected) << drives << " " << parameters.front();
        EXPECT_EQ(result.status, status) << drives << " " << parameters.front();
    }
    // The drive's line of the controller's listing, without the leading blanks.
    std::string driveLine(const std::string& drive) {
        useDriveActions();
        const std::string listing = kdxtest::runCli(m_setup, {"ctrl", "slot=2", "pd", "all", "show"}).out;
        const std::string start = "physicaldrive " + drive + " (";
        const std::string::size_type at = listing.find(start);
        return at == std::string::npos ? "" : listing.substr(at, listing.find('\n', at) - at);
    }
    std::string detail(const std::string& drive) {
        useDriveActions();
        return kdxtest::runCli(m_setup, {"ctrl", "slot=2", "pd", drive, "show"}).out;
    }
    std::size_t eraseWrites() {
        useDriveActions();
        return readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = " + std::to_string(kEraseDrive)).size();
    }
    void useDriveActions() {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/tests/e2e/drive-actions.json";
        m_setup.stateFile = m_directory + "/drive-actions.db";
    }
    static std::string unassigned(const std::string& drive, const std::string& status) {
        return "physicaldrive " + drive + " (port 1I:box 1:bay " + drive.substr(5) + ", SAS, 299.9 GB, " + status + ")";
    }
};

TEST_F(ModifyErase, TheChecksOfTheDriveActionsReportAndEraseNothing) {
    const std::string commandLine = "\nCommand Line Entered: \n   controller slot=2 physicaldrive ";
    struct Case {
        std::string drives;
        std::vector<std::string> parameters;
        std::string output;
        int status;
    };
    const std::vector<Case> cases = {
        // A drive that holds array data is not offered the erase.
        {"1I:1:1", {"erase"}, kNotSupported, 1},
        {"1I:1:4",
         {"erase", "drivetype=sas"},
         commandLine + "1i:1:4 modify erase drivetype=sas\n" + error("\"drivetype\"  See help for usage."),
         1},
        {"1I:1:4", {"erase", "erasepattern=?"}, kPatternOptions, 0},
        {"1I:1:4",
         {"erase", "erasepattern=?", "deleteaftererase=?"},
         error("Only one query can be issued at a time."),
         1},
        {"1I:1:4",
         {"erase", "erasepattern=ones"},
         "\nError: \"erasepattern=ones\" is not a valid option for physicaldrive 1I:1:4\n" +
             std::string(kPatternOptions),
         1},
        // Deleting after the erase is offered for logical drives only.
        {"1I:1:4",
         {"erase", "deleteaftererase=yes"},
         "\nError: \"deleteaftererase=yes\" is not a valid option for physicaldrive 1I:1:4\n"
         "\n   There are no options currently available.\n\n",
         1},
        // Stop and enable need an erase: none has run on 1I:1:4; the one of 1I:1:6 has completed.
        {"1I:1:4", {"stoperase"}, kNotSupported, 1},
        {"1I:1:6", {"stoperase", "forced"}, kNotSupported, 1},
        // Each is reported: this loop goes on after an error.
        {"allunassigned", {"stoperase"}, std::string(kNotSupported) + kNotSupported + kNotSupported, 1},
        {"1I:1:5", {"enableeraseddrive"}, kNotSupported, 1},
    };
    for (const Case& c : cases) expectOnDrives(c.drives, c.parameters, c.output, c.status);
    useDriveActions();
    EXPECT_EQ(kdxtest::runCli(m_setup, {"ctrl", "slot=2", "array", "A", "modify", "erase"}).out, kNotSupported);
    EXPECT_EQ(eraseWrites(), 0u);
    EXPECT_EQ(driveLine("1I:1:4"), unassigned("1I:1:4", "OK"));
    EXPECT_EQ(driveLine("1I:1:5"), unassigned("1I:1:5", "OK"));
}

// The erase asks nothing, so a script without input erases at once; "forced" is no word of the
// erase and is reported as left over, wherever it stands after "erase", with nothing erased.
TEST_F(ModifyErase, TheEraseAsksNothingAndForcedIsALeftOverThatErasesNothing) {
    struct Case {
        std::vector<std::string> line;
        std::string echoed;
    };
    const std::vector<Case> cases = {
        {{"pd", "1I:1:4", "modify", "erase", "forced"}, "physicaldrive 1i:1:4 modify erase forced"},
        {{"pd", "1I:1:4", "modify", "erase", "erasepattern=zero", "forced"},
         "physicaldrive 1i:1:4 modify erase erasepattern=zero forced"},
        {{"pd", "1I:1:4", "modify", "erase", "forced", "erasepattern=zero"},
         "physicaldrive 1i:1:4 modify erase forced erasepattern=zero"},
        {{"ld", "1", "modify", "erase", "forced"}, "logicaldrive 1 modify erase forced"},
    };
    for (const Case& c : cases) {
        useDriveActions();
        // An answer waits on the input: it must not be read as a yes.
        const kdxtest::CliRun result = kdxtest::runCli(m_setup, words({"ctrl", "slot=2"}, c.line), "y\n");
        EXPECT_EQ(result.out, "\nCommand Line Entered: \n   controller slot=2 " + c.echoed + "\n" +
                                  error("\"forced\"  See help for usage."))
            << c.echoed;
        EXPECT_EQ(result.status, 1) << c.echoed;
    }
    EXPECT_EQ(eraseWrites(), 0u);
    EXPECT_EQ(driveLine("1I:1:4"), unassigned("1I:1:4", "OK"));

    // With no input at all the erase is done, and reported as done.
    expectOnDrives("1I:1:4", {"erase", "erasepattern=zero"}, "", 0);
    EXPECT_EQ(eraseWrites(), 1u);
    EXPECT_EQ(driveLine("1I:1:4"), unassigned("1I:1:4", "Erase In Progress"));
}

TEST_F(ModifyErase, ARefusedEraseIsReportedAndTheDriveStaysUnerased) {
    driveLine("1I:1:4");
    runSimTool(m_setup, "fault bmic 0xE4 1 scsi=2 key=5 asc=0x24 ascq=0");
    expectOnDrives("1I:1:4", {"erase"}, kdxtest::kFailedCommandReport, 1);
    EXPECT_EQ(driveLine("1I:1:4"), unassigned("1I:1:4", "OK"));
}

// The percentage a drive's detail shows while it is erased, or -1 without one.
int erasePercent(const std::string& detail) {
    const std::string label = "         Erase Percent Complete: ";
    const std::string::size_type at = detail.find(label);
    return at == std::string::npos ? -1 : std::stoi(detail.substr(at + label.size()));
}

TEST_F(ModifyErase, AnErasedDriveRunsToCompletionWithItsPatternAndIsThenReturnedToUse) {
    expectOnDrives("1I:1:4", {"erase", "erasepattern=zero"}, "", 0);
    std::string shown = detail("1I:1:4");
    EXPECT_NE(shown.find("         Status: Erase In Progress\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("         Erase Pattern: Zero Pattern\n"), std::string::npos) << shown;
    int percent = erasePercent(shown);
    EXPECT_GE(percent, 0);
    EXPECT_LT(percent, 100);
    // While it runs the drive is offered neither a second erase nor a return to use.
    expectOnDrives("1I:1:4", {"erase"}, kNotSupported, 1);
    EXPECT_EQ(eraseWrites(), 1u);

    // Each later look finds it further on, until it has completed.
    for (int look = 0; look < 20 && erasePercent(shown = detail("1I:1:4")) >= 0; ++look) {
        EXPECT_GT(erasePercent(shown), percent);
        percent = erasePercent(shown);
    }
    EXPECT_EQ(driveLine("1I:1:4"), unassigned("1I:1:4", "Erase Complete. Reenable Before Using."));
    expectOnDrives("1I:1:4", {"stoperase"}, kNotSupported, 1);
    expectOnDrives("1I:1:4", {"erase"}, kNotSupported, 1);

    expectOnDrives("1I:1:4", {"enableeraseddrive"}, "", 0);
    EXPECT_EQ(driveLine("1I:1:4"), unassigned("1I:1:4", "OK"));
    EXPECT_EQ(erasePercent(detail("1I:1:4")), -1);
}

TEST_F(ModifyErase, StopEraseAbortsARunningEraseAndEnableStopsOneStillRunning) {
    expectOnDrives("1I:1:5", {"erase"}, "", 0);
    // No pattern named: the controller's default.
    EXPECT_NE(detail("1I:1:5").find("         Erase Pattern: Random / Random / Zero Pattern\n"), std::string::npos);
    expectOnDrives("1I:1:5", {"stoperase"}, "", 0);
    EXPECT_EQ(driveLine("1I:1:5"), unassigned("1I:1:5", "Erase Aborted"));
    expectOnDrives("1I:1:5", {"enableeraseddrive"}, "", 0);
    EXPECT_EQ(driveLine("1I:1:5"), unassigned("1I:1:5", "OK"));

    // Enabling a drive whose erase still runs stops the erase.
    expectOnDrives("1I:1:5", {"erase", "erasepattern=random_zero"}, "", 0);
    EXPECT_NE(detail("1I:1:5").find("         Erase Pattern: Random / Zero Pattern\n"), std::string::npos);
    expectOnDrives("1I:1:5", {"enableeraseddrive"}, "", 0);
    EXPECT_EQ(driveLine("1I:1:5"), unassigned("1I:1:5", "Erase Aborted"));
    expectOnDrives("1I:1:5", {"enableeraseddrive"}, "", 0);
    EXPECT_EQ(driveLine("1I:1:5"), unassigned("1I:1:5", "OK"));
}

// Logical drive 1 is the only one of array A, so it may be deleted once erased: the controller
// then deletes it, and its array goes with it.
TEST_F(ModifyErase, TheOnlyLogicalDriveOfItsArrayMayBeDeletedAfterItsErase) {
    const auto onDrive = [&](const std::vector<std::string>& parameters) {
        useDriveActions();
        return kdxtest::runCli(m_setup, words({"ctrl", "slot=2", "ld", "1", "modify"}, parameters));
    };
    kdxtest::CliRun result = onDrive({"erase", "deleteaftererase=?"});
    EXPECT_EQ(result.out, kDeleteOptions);
    EXPECT_EQ(result.status, 0);
    result = onDrive({"erase", "erasepattern=zero", "deleteaftererase=maybe"});
    EXPECT_EQ(result.out, "\nError: \"deleteaftererase=maybe\" is not a valid option for logicaldrive 1\n" +
                              std::string(kDeleteOptions));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(eraseWrites(), 0u);

    result = onDrive({"erase", "erasepattern=zero", "deleteaftererase=yes"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(eraseWrites(), 1u);
    useDriveActions();
    kdxtest::CliRun shown = kdxtest::runCli(m_setup, {"ctrl", "slot=2", "ld", "1", "show"});
    EXPECT_NE(shown.out.find("Erase Pattern: Zero Pattern\n"), std::string::npos) << shown.out;
    // Each look lets the erase run on, until the controller has deleted the drive.
    for (int look = 0; look < 20 && shown.status == 0; ++look)
        shown = kdxtest::runCli(m_setup, {"ctrl", "slot=2", "ld", "1", "show"});
    EXPECT_EQ(shown.out, error("The specified device does not have a logicaldrive identified by \"1\""));
    for (const char* drive : {"1I:1:1", "1I:1:2", "1I:1:3"}) EXPECT_EQ(driveLine(drive), unassigned(drive, "OK"));
}

// Where the array holds another logical drive behind it, deletion after the erase is not offered.
TEST_F(ModifyErase, DeletionAfterTheEraseIsOfferedOnlyOnTheLastLogicalDriveOfItsArray) {
    expectRun("erase.json", {"ctrl", "slot=1", "ld", "1", "modify", "erase", "deleteaftererase=?"},
              "\n   There are no options currently available.\n\n");
    expectRun("erase.json", {"ctrl", "slot=1", "ld", "1", "modify", "erase", "deleteaftererase=yes"},
              "\nError: \"deleteaftererase=yes\" is not a valid option for logicaldrive 1\n"
              "\n   There are no options currently available.\n\n",
              1);
    expectRun("erase.json", {"ctrl", "slot=1", "ld", "2", "modify", "erase", "deleteaftererase=?"}, kDeleteOptions);
    useTopology("erase.json");
    EXPECT_EQ(readRequestLog(m_setup.stateFile, "opcode = " + std::to_string(kEraseDrive)).size(), 0u);
}

// An erase that was stopped may be started again, on a drive and on a logical drive, and runs
// with the pattern given this time.
TEST_F(ModifyErase, AStoppedEraseMayBeStartedAgain) {
    expectOnDrives("1I:1:5", {"erase"}, "", 0);
    expectOnDrives("1I:1:5", {"stoperase"}, "", 0);
    EXPECT_EQ(driveLine("1I:1:5"), unassigned("1I:1:5", "Erase Aborted"));
    expectOnDrives("1I:1:5", {"erase", "erasepattern=zero"}, "", 0);
    std::string shown = detail("1I:1:5");
    EXPECT_NE(shown.find("         Status: Erase In Progress\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("         Erase Pattern: Zero Pattern\n"), std::string::npos) << shown;

    const auto onDrive = [&](const std::vector<std::string>& parameters) {
        useDriveActions();
        return kdxtest::runCli(m_setup, words({"ctrl", "slot=2", "ld", "1"}, parameters));
    };
    EXPECT_EQ(onDrive({"modify", "erase"}).out, "");
    EXPECT_EQ(onDrive({"modify", "stoperase"}).out, "");
    shown = onDrive({"show"}).out;
    EXPECT_NE(shown.find("Erase Status: Aborted\n"), std::string::npos) << shown;
    const kdxtest::CliRun again = onDrive({"modify", "erase", "erasepattern=random_zero"});
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.status, 0);
    shown = onDrive({"show"}).out;
    EXPECT_NE(shown.find("Erase Status: Erasing\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Erase Pattern: Random / Zero Pattern\n"), std::string::npos) << shown;
    EXPECT_EQ(eraseWrites(), 6u);
}

TEST_F(ModifyErase, ADriveErasedBeforeIsReturnedToUseAndTheOthersStayAsTheyWere) {
    EXPECT_EQ(driveLine("1I:1:6"), unassigned("1I:1:6", "Erase Complete. Reenable Before Using."));
    expectOnDrives("1I:1:6", {"enableeraseddrive", "forced"}, "", 0);
    EXPECT_EQ(driveLine("1I:1:6"), unassigned("1I:1:6", "OK"));
    EXPECT_EQ(driveLine("1I:1:4"), unassigned("1I:1:4", "OK"));
    EXPECT_EQ(driveLine("1I:1:5"), unassigned("1I:1:5", "OK"));
}

// Slot 1 of the variety topology has the erase feature, but with at most 128 physical and 32
// logical drives its erase record keeps no word for any drive: no request could name one, so
// neither an erase nor its stop or re-enable is offered, and nothing is sent.
TEST_F(ModifyErase, AControllerWithoutAWordPerDriveOffersNoEraseOfItsDrives) {
    const std::vector<std::vector<std::string>> lines = {
        // An unassigned drive in good order.
        {"pd", "1E:2:12", "modify", "erase"},
        // A drive the controller reports erasing.
        {"pd", "2E:4:7", "modify", "stoperase"},
        {"pd", "2E:4:7", "modify", "enableeraseddrive"},
        // A logical drive in good order that the host does not use, and one being erased (the
        // shell numbers logical drives from 1).
        {"ld", "10", "modify", "erase"},
        {"ld", "13", "modify", "stoperase"},
    };
    for (const std::vector<std::string>& line : lines)
        expectRun("variety.json", words({"ctrl", "slot=1"}, line), kNotSupported, 1);
    EXPECT_EQ(readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = " + std::to_string(kEraseDrive)).size(),
              0u);
    EXPECT_EQ(writes(), std::vector<std::string>()) << "no other write either";
}

}  // namespace modify_drive_e2e_test
