// The values the real program shows are words: a storage system's redundancy mode and a cache
// that is disabled for good, and no catalogue key in any listing of any bundled topology.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"

namespace {

class ShowWords : public kdxtest::SimTopologyTest {
protected:
    kdxtest::CliRun runOn(const std::filesystem::path& topology, const std::vector<std::string>& arguments) {
        m_setup.topology = topology.string();
        m_setup.stateFile = m_directory + "/" + topology.stem().string() + ".db";
        return kdxtest::runCli(m_setup, arguments);
    }
};

// A pair in primary-secondary mode whose caches are disabled for good.
TEST_F(ShowWords, ARedundancyModeAndAPermanentlyDisabledCacheAreShownInWords) {
    const std::filesystem::path words = std::string(KDX_SOURCE_DIR) + "/tests/e2e/values-in-words.json";
    const kdxtest::CliRun detail = runOn(words, {"ctrl", "ch=words", "show", "detail"});
    EXPECT_NE(detail.out.find("\n   Redundancy Mode: Primary-Secondary\n"), std::string::npos) << detail.out;
    EXPECT_NE(detail.out.find("\n   Cache Status: Permanently Disabled\n"), std::string::npos) << detail.out;
    EXPECT_EQ(detail.status, 0);
    const kdxtest::CliRun status = runOn(words, {"ctrl", "ch=words", "show", "status"});
    EXPECT_NE(status.out.find("\n   Cache Status: Permanently Disabled\n"), std::string::npos) << status.out;
    EXPECT_EQ(status.status, 0);
}

// Every topology the tree ships.
std::vector<std::filesystem::path> bundledTopologies() {
    std::vector<std::filesystem::path> topologies;
    for (const char* folder : {"/sim/topologies", "/tests/e2e"})
        for (const auto& entry : std::filesystem::directory_iterator(std::string(KDX_SOURCE_DIR) + folder))
            if (entry.path().extension() == ".json") topologies.push_back(entry.path());
    return topologies;
}

class EveryTopology : public ShowWords, public ::testing::WithParamInterface<std::filesystem::path> {};

// Every listing, read for a key left untranslated.
TEST_P(EveryTopology, NoListingShowsACatalogueKey) {
    const std::vector<std::vector<std::string>> listings = {
        {"ctrl", "all", "show", "config", "detail"}, {"ctrl", "all", "show", "status"}, {"ctrl", "all", "show", "ssp"}};
    for (const std::vector<std::string>& listing : listings) {
        const std::string out = runOn(GetParam(), listing).out;
        for (const char* family : {"ATTR_", "STR_", "OPERATION_", "ASSOCIATION_"})
            EXPECT_EQ(out.find(family), std::string::npos) << listing[3] << ":\n" << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Bundled, EveryTopology, ::testing::ValuesIn(bundledTopologies()),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& info) {
                             std::string name = info.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
