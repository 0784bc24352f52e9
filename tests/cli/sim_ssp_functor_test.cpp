// The SSP functor on the storage system's SSP operations against the simulated library: the host
// modes it offers and the SSP switch, as a fresh discovery finds the storage system afterwards.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/base/cliformatter.h"
#include "cli/commands/sspop.h"
#include "tests/cli/sim_discovered_tree.h"
#include "tests/cli/standardstreams.h"
#include "tests/support/hand_built_tree.h"

namespace {

using HandBuiltTree::text;

const char kHostA[] = "SS:KDXS00500,I:502AB5D400000001";

// The shipped box "lab array": SSP on, logical drive 1, initiators hostA (Windows) and hostB
// (Server).
class SimSspFunctor : public SimDiscoveredTree {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("storage-system.json"));
        discover();
    }
    std::string attribute(const char* device, const char* name) const { return text(find(device)->getValueFor(name)); }
};

TEST_F(SimSspFunctor, AHostModeQueryListsTheModesTheStorageSystemReports) {
    kdxtest::StandardStreams streams;
    const std::string options =
        "\nAvailable options are:\n   Default (default value)\n   Windows (current value)\n   Server\n   Workstation\n"
        "   Cluster\n   Virtual\n   Legacy\n";
    CSSPOp ssp("", "", &std::cout);
    ssp.SetHostModes(find("AC:KDXC00501"), "hostA", "?");
    EXPECT_EQ(streams.takeOutput(), options + "\n");
    ssp.SetHostModes(find("AC:KDXC00501"), "502AB5D400000001", "linux");
    EXPECT_EQ(streams.output(), "\n" +
                                    CFormatter().format("\"hostmode=linux\" is not a valid option for " +
                                                            CMFacade::deviceName(find("AC:KDXC00501"), 0),
                                                        "Error: ", 79) +
                                    "\n" + options + "\n")
        << "the modes in their own case only";
    discover();
    EXPECT_EQ(attribute(kHostA, ATTR_NAME_HOST_MODE), "Windows");
}

TEST_F(SimSspFunctor, SspIsSwitchedOffAtTheStorageSystem) {
    kdxtest::StandardStreams streams;
    CSSPOp ssp("", "", &std::cout);
    ssp.EnableSSP(find("SS:KDXS00500"), false);
    EXPECT_EQ(streams.output(), "");
    discover();
    EXPECT_EQ(attribute("SS:KDXS00500", ATTR_NAME_SSP_STATE), ATTR_VALUE_SSP_STATE_DISABLED);
    CSSPOp("all", "", &std::cout)(find("SS:KDXS00500,LD:0"));
    EXPECT_EQ(streams.output(), kdxtest::errorReport("SSP must be enabled in order to perform this operation."));
}

}  // namespace
