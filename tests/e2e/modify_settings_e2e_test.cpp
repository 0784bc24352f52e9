// The modify command's single-setting groups through the real program: the preferred path mode
// of an active-active storage system and the configuration mode of an enclosure processor, with
// the choices listed for "?" and a refused value, each mode saved as given, and a write the box
// refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"
#include "tests/support/request_log.h"

namespace modify_settings_e2e_test {

const char kVariety[] = "variety.json";
const char kOptions[] = "\nAvailable options are:\n   manual (current value)\n   automatic (default value)\n\n";

std::string error(const std::string& message) { return "\nError: " + message + "\n\n"; }

class ModifySetting : public kdxtest::SimTopologyTest {
protected:
    std::vector<std::string> onShelf(const std::string& parameter) const {
        return {"ctrl", "ch=sas shelf", "modify", parameter};
    }
    std::string pathMode() {
        const std::string detail = run(kVariety, {"ctrl", "ch=sas shelf", "show", "detail"}).out;
        const std::string::size_type at = detail.find("   Preferred Path Mode: ");
        return at == std::string::npos ? "" : detail.substr(at + 24, detail.find('\n', at) - at - 24);
    }
    // The writes of the redundant-controller parameters, which hold the mode.
    std::size_t redundancyWrites() {
        useTopology(kVariety);
        return readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = 129").size();
    }
};

TEST_F(ModifySetting, APathModeQueryOrRefusedModeListsTheChoicesAndWritesNothing) {
    ASSERT_EQ(pathMode(), "Manual");
    const std::size_t writes = redundancyWrites();
    expectRun(kVariety, onShelf("preferredpathmode=?"), kOptions);
    expectRun(kVariety, onShelf("preferredpathmode=sometimes"),
              "\nError: \"preferredpathmode=sometimes\" is not a valid option for KDX Holvane SAS \n"
              "       LFF Enclosure in sas shelf\n" +
                  std::string(kOptions),
              1);
    EXPECT_EQ(redundancyWrites(), writes);
    EXPECT_EQ(pathMode(), "Manual");
}

TEST_F(ModifySetting, TheChecksOfTheSettingGroups) {
    expectRun(kVariety, {"ctrl", "ch=sas shelf", "modify", "preferredpathmode=automatic", "forced"},
              "\nCommand Line Entered: \n   controller chassisname=\"sas shelf\" modify "
              "preferredpathmode=automatic forced\n" +
                  error("\"forced\"  See help for usage."),
              1);
    expectRun(kVariety, onShelf("configurationmode=auto"), error("The specified target must be a SEP."), 1);
    expectRun(kVariety, {"ctrl", "ch=sas shelf", "logicaldrive", "1", "modify", "preferredpathmode=automatic"},
              error("The specified target must be a controller."), 1);
    EXPECT_EQ(pathMode(), "Manual");
}

// Each configuration mode the keyword takes is the number the processor saves; the mode it runs
// in changes only when it starts again.
TEST_F(ModifySetting, EachConfigurationModeIsSavedAsTheNumberGiven) {
    const auto modes = [this] {
        const std::string detail = run("discovery.json", {"ctrl", "slot=3", "sep", "all", "show", "detail"}).out;
        const auto valueOf = [&detail](const std::string& name) {
            const std::string::size_type at = detail.find("      " + name + ": ");
            if (at == std::string::npos) return std::string("(none)");
            const std::string::size_type start = at + name.size() + 8;
            return detail.substr(start, detail.find('\n', start) - start);
        };
        return valueOf("Current Configuration Mode") + "/" + valueOf("Saved Configuration Mode");
    };
    ASSERT_EQ(modes(), "2/2");
    for (const char* mode : {"0", "1", "2", "3", "4", "5", "6", "7"}) {
        SCOPED_TRACE(mode);
        expectRun("discovery.json",
                  {"ctrl", "slot=3", "sep", "128", "modify", std::string("configurationmode=") + mode}, "");
        EXPECT_EQ(modes(), std::string("2/") + mode);
    }
}

TEST_F(ModifySetting, AModeTheBoxRefusesIsReportedAndTheOldModeStays) {
    expectRefusedWrite(kVariety, "bmic 0x81 1 scsi=2 key=5 asc=0x24 ascq=0", onShelf("preferredpathmode=automatic"));
    EXPECT_EQ(pathMode(), "Manual");
}

}  // namespace modify_settings_e2e_test
