// What one command line reads of the controllers: a controller that the start-up discovery or target
// selection has just read from the hardware is not read again by target selection, the
// configuration listing, nor by a create before it writes, as long as nothing was written in
// between; each console line reads afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"

namespace {

class RepeatedReads : public kdxtest::SimTopologyTest {
protected:
    // The requests the library logged since the state was loaded, without their sequence number,
    // process and outcome, in the order sent.
    std::vector<std::string> requests() {
        std::istringstream log(kdxtest::runSimTool(m_setup, "log"));
        std::vector<std::string> found;
        for (std::string line; std::getline(log, line);) {
            const std::size_t from = line.find(" pid=");
            const std::size_t call = line.find(' ', from + 1);
            found.push_back(line.substr(call + 1, line.find(" result=") - call - 1));
        }
        return found;
    }
    // A run on a freshly loaded state, ending with the status given; the requests it sent.
    std::vector<std::string> requestsOf(const char* topology, const std::vector<std::string>& arguments,
                                        bool refused = false) {
        const kdxtest::CliRun result = runLoaded(topology, arguments);
        EXPECT_EQ(result.status != 0, refused) << result.out;
        return requests();
    }
    // The same, ending as it may: the ssp form reports each controller that has no such
    // information.
    std::vector<std::string> requestsOfAnyEnd(const char* topology, const std::vector<std::string>& arguments) {
        runLoaded(topology, arguments);
        return requests();
    }
    kdxtest::CliRun runLoaded(const char* topology, const std::vector<std::string>& arguments) {
        useTopology(topology);
        EXPECT_EQ(kdxtest::runSimTool(m_setup, "load " + m_setup.topology), "");
        return run(topology, arguments);
    }
};

// Each form of show reads what the plain listing reads, no more: a controller or box that target
// selection read is listed as read.
TEST_F(RepeatedReads, EveryShowFormReadsWhatThePlainListingReads) {
    const struct {
        const char* topology;
        std::vector<std::string> target;
    } cases[] = {
        {"default.json", {"ctrl", "all"}},
        {"default.json", {"ctrl", "slot=3"}},
        {"large.json", {"ctrl", "all"}},
        {"storage-system.json", {"ctrl", "all"}},
        {"two-paths.json", {"ctrl", "all"}},
        {"variety.json", {"ctrl", "all"}},
        {"config.json", {"ctrl", "all"}},
        // A controller in the host read before a box whose enclosure's revision image is read:
        // what that read writes goes to the box, so the controller is not read again.
        {"discovery.json", {"ctrl", "all"}},
    };
    const std::vector<std::vector<std::string>> forms = {
        {"show", "detail"}, {"show", "config"}, {"show", "config", "detail"}, {"show", "status"}, {"show", "ssp"}};
    for (const auto& c : cases) {
        std::vector<std::string> plain = c.target;
        plain.push_back("show");
        const std::vector<std::string> listed = requestsOf(c.topology, plain);
        ASSERT_FALSE(listed.empty()) << c.topology;
        for (const std::vector<std::string>& form : forms) {
            std::vector<std::string> line = c.target;
            line.insert(line.end(), form.begin(), form.end());
            EXPECT_EQ(requestsOfAnyEnd(c.topology, line), listed)
                << c.topology << " " << c.target.back() << " " << form[1];
        }
    }
}

// On topologies whose every read the command cache keeps, nothing is asked twice.
TEST_F(RepeatedReads, WithNothingWrittenNoRequestIsSentTwiceInOneCommandLine) {
    const struct {
        const char* topology;
        std::vector<std::string> line;
    } cases[] = {
        {"default.json", {"ctrl", "all", "show"}},
        {"default.json", {"ctrl", "slot=3", "show", "config", "detail"}},
        {"default.json", {"ctrl", "slot=3", "show", "status"}},
        {"large.json", {"ctrl", "all", "show", "config", "detail"}},
        {"large.json", {"ctrl", "all", "show", "status"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> sent = requestsOf(c.topology, c.line);
        ASSERT_FALSE(sent.empty()) << c.topology;
        std::sort(sent.begin(), sent.end());
        const auto repeat = std::adjacent_find(sent.begin(), sent.end());
        EXPECT_EQ(repeat, sent.end()) << c.topology << " " << c.line[1] << " " << c.line[2] << ": " << *repeat;
    }
}

// A write refused before it writes re-reads nothing after the refusal: at most the bus rescans,
// which are never kept, are sent again.
TEST_F(RepeatedReads, ARefusedWriteSendsNoRequestTwiceButTheBusRescan) {
    const struct {
        const char* topology;
        std::vector<std::string> line;
    } cases[] = {
        {"variety.json", {"ctrl", "slot=1", "array", "A", "add", "spares=1I:1:1"}},
        {"variety.json", {"ctrl", "slot=1", "array", "A", "add", "spares=1E:2:12"}},
        {"default.json", {"ctrl", "slot=3", "create", "type=ld", "drives=1I:1:8", "raid=99"}},
        {"default.json", {"ctrl", "slot=3", "create", "type=ld", "drives=9:9:9"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> sent = requestsOf(c.topology, c.line, true);
        ASSERT_FALSE(sent.empty()) << c.topology;
        std::set<std::string> seen;
        for (const std::string& request : sent) {
            const bool rescan = request.find(" code=0x6001 ") != std::string::npos ||
                                request.find(" cdb=02000000000000000000000000000000 ") != std::string::npos;
            EXPECT_TRUE(seen.insert(request).second || rescan)
                << c.topology << " " << c.line[c.line.size() - 2] << " " << c.line.back() << ": " << request;
        }
    }
}

// A write that was sent is followed by the re-read of what it changed.
TEST_F(RepeatedReads, AWriteIsFollowedByTheReReadOfTheController) {
    const std::vector<std::string> sent =
        requestsOf("default.json", {"ctrl", "slot=3", "create", "type=ld", "drives=1I:1:8", "raid=0"});
    std::size_t firstWrite = 0, lastWrite = 0;
    for (std::size_t n = 0; n < sent.size(); ++n) {
        if (sent[n].find(" dir=0x2 ") == std::string::npos) continue;
        if (lastWrite == 0) firstWrite = n;
        lastWrite = n;
    }
    ASSERT_GT(lastWrite, 0u);
    std::size_t reRead = 0;
    for (std::size_t n = lastWrite + 1; n < sent.size(); ++n)
        if (std::find(sent.begin(), sent.begin() + firstWrite, sent[n]) != sent.begin() + firstWrite) ++reRead;
    EXPECT_GE(reRead, 5u);
}

// The second console line reads again what the first read of the controller it names.
TEST_F(RepeatedReads, EachConsoleLineReadsTheControllerAfresh) {
    const auto consoleOf = [this](const std::string& lines) {
        useTopology("default.json");
        EXPECT_EQ(kdxtest::runSimTool(m_setup, "load " + m_setup.topology), "");
        const kdxtest::CliRun console = run("default.json", {}, lines);
        EXPECT_EQ(console.status, 0) << console.out;
        return requests();
    };
    const std::vector<std::string> once = consoleOf("ctrl slot=3 show config\n");
    const std::vector<std::string> twice = consoleOf("ctrl slot=3 show config\nctrl slot=3 show config\n");
    ASSERT_GT(twice.size(), once.size());
    EXPECT_EQ(std::vector<std::string>(twice.begin(), twice.begin() + once.size()), once);
    for (auto again = twice.begin() + once.size(); again != twice.end(); ++again)
        EXPECT_NE(std::find(once.begin(), once.end(), *again), once.end()) << *again;
}

TEST_F(RepeatedReads, ACreateWritesAfterReadingNoMoreThanTargetSelectionRead) {
    const std::vector<std::string> selected = requestsOf("default.json", {"ctrl", "slot=3", "show"});
    const std::vector<std::string> created =
        requestsOf("default.json", {"ctrl", "slot=3", "create", "type=ld", "drives=1I:1:8", "raid=0"});
    std::size_t firstWrite = 0;
    while (firstWrite < created.size() && created[firstWrite].find(" dir=0x2 ") == std::string::npos) ++firstWrite;
    ASSERT_LT(firstWrite, created.size());
    // What the create reads of its own before writing: the new array's logical-drive number alone.
    ASSERT_GE(firstWrite, selected.size());
    EXPECT_EQ(std::vector<std::string>(created.begin(), created.begin() + selected.size()), selected);
    EXPECT_LE(firstWrite - selected.size(), 2u);
    // The listing after the create still reflects what was written.
    const kdxtest::CliRun listing = run("default.json", {"ctrl", "slot=3", "ld", "all", "show"});
    EXPECT_NE(listing.out.find("logicaldrive 4 (279.4 GB, RAID 0, OK)"), std::string::npos) << listing.out;
}

}  // namespace
