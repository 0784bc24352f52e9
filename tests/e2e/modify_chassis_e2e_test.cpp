// The modify command's chassis name through the real program: a new name seen by the next run,
// the checks of a new name with one message each, a name the box refuses to store, and a
// controller in the host, which has no chassis to name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"
#include "tests/support/request_log.h"

namespace modify_chassis_e2e_test {

const char kBox[] = "storage-system.json";

std::string error(const std::string& message) { return "\nError: " + message + "\n\n"; }

class ModifyChassisName : public kdxtest::SimTopologyTest {
protected:
    std::vector<std::string> naming(const std::string& name) const {
        return {"ctrl", "ch=lab array", "modify", "chassisname=" + name};
    }
    // The writes of the controller-parameter block, which holds the name.
    std::size_t parameterWrites() {
        useTopology(kBox);
        return readRequestLog(m_setup.stateFile, "call = 'bmic' AND opcode = 99").size();
    }
    void expectStillLabArray() {
        const std::string listing = run(kBox, {"ctrl", "all", "show"}).out;
        EXPECT_NE(listing.find("KDX Voskar 50 Storage in lab array "), std::string::npos) << listing;
    }
};

TEST_F(ModifyChassisName, TheNewNameNamesTheBoxFromTheNextRunOn) {
    expectRun(kBox, naming("Shelf 2/a-b"), "");
    const std::string listing = run(kBox, {"ctrl", "all", "show"}).out;
    EXPECT_NE(listing.find("KDX Voskar 50 Storage in Shelf 2/a-b "), std::string::npos) << listing;
    expectRun(kBox, {"ctrl", "ch=Shelf 2/a-b", "modify", "chassisname=Shelf 2/a-b"},
              error("\"Shelf 2/a-b\" is already set as the chassisname for this controller"), 1);
    // Twenty characters are the most a name holds.
    expectRun(kBox, {"ctrl", "ch=Shelf 2/a-b", "modify", "chassisname=12345678901234567890"}, "");
    EXPECT_NE(run(kBox, {"ctrl", "all", "show"}).out.find("Storage in 12345678901234567890"), std::string::npos);
}

TEST_F(ModifyChassisName, EachRefusedNameGetsItsMessagesAndNothingIsWritten) {
    struct Case {
        std::string name;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"Shelf&2", error("'&' is not a valid chassisname character.")},
        {"lab array", error("\"lab array\" is already set as the chassisname for this controller")},
        {"123456789012345678901", error("\"123456789012345678901\" has more than the maximum allowed 20 characters.")},
        // Only the first bad character is named; a name too long is reported as well.
        {"a%b%c6789012345678901", error("'%' is not a valid chassisname character.") +
                                      error("\"a%b%c6789012345678901\" has more than the maximum allowed 20 "
                                            "characters.")},
    };
    run(kBox, {"ctrl", "all", "show"});
    const std::size_t writes = parameterWrites();
    for (const Case& c : cases) {
        const kdxtest::CliRun result = run(kBox, naming(c.name));
        EXPECT_EQ(result.out, c.output) << c.name;
        EXPECT_EQ(result.status, 1) << c.name;
    }
    EXPECT_EQ(parameterWrites(), writes);
    expectStillLabArray();
}

TEST_F(ModifyChassisName, LeftoverParametersStopTheCommand) {
    expectRun(kBox, {"ctrl", "ch=lab array", "modify", "chassisname=Shelf2", "forced"},
              "\nCommand Line Entered: \n   controller chassisname=\"lab array\" modify chassisname=\"Shelf2\" "
              "forced\n" +
                  error("\"forced\"  See help for usage."),
              1);
    expectStillLabArray();
}

TEST_F(ModifyChassisName, ANameTheBoxRefusesIsReportedAndTheOldNameStays) {
    // Another case is another name.
    expectRefusedWrite(kBox, "bmic 0x63 1 scsi=2 key=5 asc=0x24 ascq=0", naming("Lab Array"));
    expectStillLabArray();
}

TEST_F(ModifyChassisName, AControllerInTheHostHasNoChassisName) {
    expectRun("default.json", {"ctrl", "slot=3", "modify", "chassisname=Shelf2"},
              error("KDX Weskil 60 in Slot 3 does not have a chassisname."), 1);
}

}  // namespace modify_chassis_e2e_test
