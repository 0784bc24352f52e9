// A storage system whose discovery could not read all of its presentation: the host attributes
// refused after the host modes were read under the system's key, or a presentation probe that got
// no answer. The box is still read and shown, with what could not be read left out or at its
// default; what is shown of its presentation is not known to be the box's, so no presentation
// write is made from it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"
#include "tests/support/request_log.h"

namespace {

using kdxtest::sspAdapter;

const char kBox[] = "storage-system.json";
const char kHostA[] = "502AB5D400000001";
const char kHostB[] = "502AB5D5000000EF";

// The host-attribute report (service action 0x19) refused with an illegal request.
const char kHostAttributesRefused[] = "scsi 0x86 1 action=0x19 status=0 scsi=2 key=5 asc=0x24 ascq=0";
// The presentation probe (the first access-list report, service action 0) without an answer: the
// library fails it, or the controller does not carry it out.
const char* const kProbeUnanswered[] = {"scsi 0x86 1 action=0 status=0x80000001", "scsi 0x86 1 action=0 command=4"};

class UnreadPresentation : public kdxtest::SimTopologyTest {
protected:
    void SetUp() override {
        SimTopologyTest::SetUp();
        m_clean = m_setup;
        m_clean.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + kBox;
        m_clean.stateFile = m_directory + "/clean.db";
        kdxtest::runSimTool(m_clean, "load " + m_clean.topology);
    }
    // A new state of the box, as loaded.
    void freshBox() {
        useTopology(kBox);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    }
    // The run of the command with the fault prepared for its discovery.
    kdxtest::CliRun faulted(const std::string& fault, const std::vector<std::string>& arguments) {
        useTopology(kBox);
        kdxtest::runSimTool(m_setup, "fault " + fault);
        return run(kBox, arguments);
    }
    // The same command on a state of the box that no fault ever touched.
    kdxtest::CliRun clean(const std::vector<std::string>& arguments) { return kdxtest::runCli(m_clean, arguments); }
    // Each listing command shows, under the fault, what it shows of a box read whole, with exit 0.
    void expectListingsAsUsual(const std::string& fault) {
        for (const std::vector<std::string>& listing : {std::vector<std::string>{"ctrl", "all", "show"},
                                                        {"ctrl", "all", "show", "config"},
                                                        {"ctrl", "all", "show", "status"},
                                                        {"ctrl", "ch=lab array", "pd", "all", "show"}}) {
            SCOPED_TRACE(listing.back());
            const kdxtest::CliRun expected = clean(listing);
            ASSERT_EQ(expected.status, 0);
            const kdxtest::CliRun shown = faulted(fault, listing);
            EXPECT_EQ(shown.out, expected.out);
            EXPECT_EQ(shown.status, 0);
        }
    }
    // The ACCESS CONTROL OUT requests and the connection-name table's writes sent so far.
    std::size_t presentationWrites() {
        useTopology(kBox);
        return readRequestLog(m_setup.stateFile,
                              "(call = 'scsi' AND opcode = 135) OR (call = 'bmic' AND opcode = 214 AND direction = 2)")
            .size();
    }
    // Every presentation write refuses on the marked box as a failed read makes it refuse, and
    // writes nothing.
    void expectEveryPresentationWriteRefused(const std::string& fault) {
        const std::vector<std::vector<std::string>> writes = {
            {"ctrl", "ch=lab array", "modify", "ssp=off"},
            {"ctrl", "ch=lab array", "logicaldrive", "1", "modify", "mask=hostB", "forced"},
            {"ctrl", "ch=lab array", "modify", "adapterid=502AB5D5000000EF", "connectionname=hostC"},
            {"ctrl", "ch=lab array", "modify", "connectionname=hostB", "hostmode=Windows"}};
        for (const std::vector<std::string>& write : writes) {
            SCOPED_TRACE(write[write.size() - 1]);
            const kdxtest::CliRun refused = faulted(fault, write);
            EXPECT_EQ(refused.out, kdxtest::kFailedCommandReport);
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(presentationWrites(), 0u);
        }
    }
    // What the box's detail listing shows as its presentation state, or empty without that line.
    std::string sspState(const kdxtest::CliRun& detail) {
        const std::string::size_type at = detail.out.find("   SSP State: ");
        return at == std::string::npos ? "" : detail.out.substr(at + 14, detail.out.find('\n', at) - at - 14);
    }

    kdxtest::CliSetup m_clean;
};

// The host modes were read under the system's key, the hosts' attributes were refused: no host's
// mode is known, so every host shows the default mode, and the rest of the box reads as usual.
TEST_F(UnreadPresentation, RefusedHostAttributesShowEveryHostInTheDefaultMode) {
    freshBox();
    expectListingsAsUsual(kHostAttributesRefused);
    const kdxtest::CliRun listing = faulted(kHostAttributesRefused, {"ctrl", "ch=lab array", "show", "ssp"});
    EXPECT_EQ(listing.out,
              "\nKDX Voskar 50 Storage in lab array\n" + sspAdapter(kHostA, "hostA", "Local", "Online", "Default") +
                  "      logicaldrive 1 is unmasked\n" + sspAdapter(kHostB, "hostB", "Remote", "Online", "Default") +
                  "      logicaldrive 1 is unmasked\n\n");
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(sspState(faulted(kHostAttributesRefused, {"ctrl", "ch=lab array", "show", "detail"})), "Enabled");
    expectEveryPresentationWriteRefused(kHostAttributesRefused);
    // Read whole again, the box shows its hosts' own modes.
    const kdxtest::CliRun again = run(kBox, {"ctrl", "ch=lab array", "show", "ssp"});
    EXPECT_NE(again.out.find(sspAdapter(kHostA, "hostA", "Local", "Online", "Windows")), std::string::npos)
        << again.out;
}

// A probe without an answer does not say whether presentation is on: the box shows no presentation
// state, and so no drive's access under its hosts, while its hosts and their modes read as usual.
TEST_F(UnreadPresentation, AnUnansweredProbeLeavesThePresentationStateOut) {
    for (const char* fault : kProbeUnanswered) {
        SCOPED_TRACE(fault);
        freshBox();
        expectListingsAsUsual(fault);
        const kdxtest::CliRun listing = faulted(fault, {"ctrl", "ch=lab array", "show", "ssp"});
        EXPECT_EQ(listing.out, "\nKDX Voskar 50 Storage in lab array\n" +
                                   sspAdapter(kHostA, "hostA", "Local", "Online", "Windows") +
                                   sspAdapter(kHostB, "hostB", "Remote", "Online", "Server") + "\n");
        EXPECT_EQ(listing.status, 0);
        const kdxtest::CliRun detail = faulted(fault, {"ctrl", "ch=lab array", "show", "detail"});
        EXPECT_EQ(detail.status, 0);
        EXPECT_EQ(sspState(detail), "");
        EXPECT_EQ(sspState(run(kBox, {"ctrl", "ch=lab array", "show", "detail"})), "Enabled");
        expectEveryPresentationWriteRefused(fault);
    }
}

// One read of the box's presentation that fails, and the SSP listing it leaves: only what the
// failed read would have told is left out or at its default, and no drive's access is shown from
// an access list that was not read.
struct UnreadSource {
    const char* what;
    std::string fault;
    std::string listing;  // of "show ssp" under the fault
    const char* state;    // the box's presentation state shown in detail
};

void PrintTo(const UnreadSource& source, std::ostream* out) { *out << source.what; }

const std::string kTitle = "\nKDX Voskar 50 Storage in lab array\n";
const std::string kHostsNoAccess = kTitle + sspAdapter(kHostA, "hostA", "Local", "Online", "Windows") +
                                   sspAdapter(kHostB, "hostB", "Remote", "Online", "Server") + "\n";

// The listing of both hosts with their access to logical drive 1, each shown with the name,
// status and mode given.
std::string withAccess(const char* nameA, const char* nameB, const char* status, const char* modeA, const char* modeB) {
    return kTitle + sspAdapter(kHostA, nameA, "Local", status, modeA) + "      logicaldrive 1 is unmasked\n" +
           sspAdapter(kHostB, nameB, "Remote", status, modeB) + "      logicaldrive 1 is unmasked\n\n";
}

// The first logged-in list (list type 0 in the detail's top byte) refused, or, after its header,
// cut short.
const std::string kFirstLoggedInListRefused = "bmic 0xd8 1 detail=0 status=0 command=4";
const std::string kFirstLoggedInListCut =
    "bmic 0xd8 1 detail=0 reply=short length=0xFFFFFFFF then bmic 0xd8 1 detail=0 reply=short length=4";

// The probe passes untouched (a cut past its end), then the keyed list's header is answered
// with the fault.
std::string afterTheProbe(const std::string& fault) {
    return "scsi 0x86 1 action=0 reply=short length=0xFFFFFFFF then scsi 0x86 1 action=0 " + fault;
}

const UnreadSource kUnreadSources[] = {
    {"an access list answered with garbage", afterTheProbe("reply=garbage"), kHostsNoAccess, ""},
    {"an access list cut short", afterTheProbe("reply=short length=4"), kHostsNoAccess, ""},
    {"an access list refused under the key and without it",
     "scsi 0x86 3 action=0 status=0 scsi=2 key=5 asc=0x24 ascq=0", kHostsNoAccess, ""},
    {"the host modes refused under the key and without it",
     "scsi 0x86 1 action=0x18 status=0 scsi=2 key=5 asc=0x24 ascq=0",
     withAccess("hostA", "hostB", "Online", "Default", "Default"), "Enabled"},
    {"the host modes cut short", "scsi 0x86 1 action=0x18 reply=short length=4",
     withAccess("hostA", "hostB", "Online", "Default", "Default"), "Enabled"},
    {"the connection names refused", "bmic 0xd7 1 status=0 command=4",
     withAccess("Unknown", "Unknown", "Online", "Windows", "Server"), "Enabled"},
    {"the connection names cut short", "bmic 0xd7 1 reply=short length=4",
     withAccess("Unknown", "Unknown", "Online", "Windows", "Server"), "Enabled"},
    // Whether a host is logged in is not known: its status is shown with the missing-value mark.
    {"the logged-in hosts refused", kFirstLoggedInListRefused, withAccess("hostA", "hostB", "???", "Windows", "Server"),
     "Enabled"},
    {"the logged-in hosts cut short", kFirstLoggedInListCut, withAccess("hostA", "hostB", "???", "Windows", "Server"),
     "Enabled"},
};

class UnreadPresentationSource : public UnreadPresentation, public ::testing::WithParamInterface<UnreadSource> {};

// The box is read and listed as usual, its hosts with what the other sources tell, and with exit
// 0; every presentation write refuses, as it does on a box whose presentation was not all read.
TEST_P(UnreadPresentationSource, LeavesOutOnlyWhatItWouldHaveTold) {
    const UnreadSource& source = GetParam();
    freshBox();
    expectListingsAsUsual(source.fault);
    const kdxtest::CliRun listing = faulted(source.fault, {"ctrl", "all", "show", "ssp"});
    EXPECT_EQ(listing.out, source.listing);
    EXPECT_EQ(listing.status, 0);
    const kdxtest::CliRun detail = faulted(source.fault, {"ctrl", "ch=lab array", "show", "detail"});
    EXPECT_EQ(detail.status, 0);
    EXPECT_EQ(sspState(detail), source.state);
    expectEveryPresentationWriteRefused(source.fault);
}

INSTANTIATE_TEST_SUITE_P(EachSource, UnreadPresentationSource, ::testing::ValuesIn(kUnreadSources),
                         [](const ::testing::TestParamInfo<UnreadSource>& info) { return std::to_string(info.index); });

// A box with two hosts logged in and one that is not. Only the first logged-in list tells that a
// host is not logged in: without it no host's status is known; the second list may fail without
// effect.
struct LoggedInCase {
    const char* what;
    std::string fault;
    const char* online;   // the status shown for the two hosts logged in
    const char* offline;  // and for the one that is not
};

void PrintTo(const LoggedInCase& c, std::ostream* out) { *out << c.what; }

// A logged-in list's header (list type 0 or 1 in the detail's top byte) cut to half its eight
// bytes, every time it is asked.
std::string headerCut(const char* detail) {
    return std::string("bmic 0xd8 2 detail=") + detail + " reply=short length=4";
}

const LoggedInCase kLoggedInCases[] = {
    {"the first list refused", kFirstLoggedInListRefused, "???", "???"},
    {"the first list cut short", kFirstLoggedInListCut, "???", "???"},
    {"the first list's header cut short", headerCut("0"), "???", "???"},
    {"the second list refused", "bmic 0xd8 1 detail=0x01000000 status=0 command=4", "Online", "Offline"},
    {"the second list's header cut short", headerCut("0x01000000"), "Online", "Offline"},
};

class LoggedInLists : public UnreadPresentation, public ::testing::WithParamInterface<LoggedInCase> {};

TEST_P(LoggedInLists, OnlyTheFirstTellsThatAHostIsNotLoggedIn) {
    const LoggedInCase& c = GetParam();
    const char kTwoPaths[] = "two-paths.json";
    useTopology(kTwoPaths);
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    kdxtest::runSimTool(m_setup, "fault " + c.fault);
    const kdxtest::CliRun listing = run(kTwoPaths, {"ctrl", "all", "show", "ssp"});
    EXPECT_EQ(listing.out, "\nKDX Voskar 50 Storage in two path array\n" +
                               sspAdapter("502AB5D400000011", "first port", "Local", c.online, "Server") +
                               "      logicaldrive 1 is unmasked\n" +
                               sspAdapter("502AB5D400000021", "second port", "Local", c.online, "Server") +
                               "      logicaldrive 1 is unmasked\n" +
                               sspAdapter("502AB5D5000000F1", "offline host", "Remote", c.offline, "Windows") +
                               "      logicaldrive 1 is masked\n\n");
    EXPECT_EQ(listing.status, 0);
}

INSTANTIATE_TEST_SUITE_P(EachList, LoggedInLists, ::testing::ValuesIn(kLoggedInCases),
                         [](const ::testing::TestParamInfo<LoggedInCase>& info) { return std::to_string(info.index); });

// A box on a SAS port of this host's controller, which tells through its own reads which hosts are
// this host's ports. When discovery cannot read them (the controller's identify, which says how
// they are named, or the read of its SAS addresses fails), no host of the box is known to be
// another host's, so no location is shown as though it were known; a port of this host that only
// that read names cannot be listed. The box is marked: no presentation write is made from it.
class UnreadOwnPorts : public kdxtest::SimTopologyTest, public ::testing::WithParamInterface<const char*> {
protected:
    static constexpr const char* kOwnPortsBox = "own-ports-box.json";
    kdxtest::CliRun faulted(const std::vector<std::string>& arguments) {
        useTestTopology(kOwnPortsBox);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        kdxtest::runSimTool(m_setup, std::string("fault ") + GetParam());
        return kdxtest::runCli(m_setup, arguments);
    }
};

// Both hosts the box knows, neither with a location, and the drive's access as the box reports it.
TEST_P(UnreadOwnPorts, NoHostIsShownAsAnotherHostsAndNoPresentationIsWritten) {
    const kdxtest::CliRun listing = faulted({"ctrl", "csn=KDXS60100", "show", "ssp"});
    EXPECT_EQ(listing.out, "\nKDX Holvane SAS LFF Enclosure in own shelf\n" +
                               sspAdapter("502AB5D3000006A2", "this host", "???", "Online", "Server") +
                               "      logicaldrive 1 is unmasked\n" +
                               sspAdapter("502AB5D5000006F1", "other host", "???", "Online", "Windows") +
                               "      logicaldrive 1 is masked\n\n");
    EXPECT_EQ(listing.status, 0);
    const kdxtest::CliRun changed =
        faulted({"ctrl", "csn=KDXS60100", "modify", "connectionname=other host", "hostmode=Server"});
    EXPECT_EQ(changed.out, kdxtest::kFailedCommandReport);
    EXPECT_EQ(changed.status, 1);
    EXPECT_TRUE(readRequestLog(m_setup.stateFile,
                               "(call = 'scsi' AND opcode = 135) OR (call = 'bmic' AND opcode = 214 AND direction = 2)")
                    .empty());
}

// The first settings, identify and subsystem reads are those of the host-adapter discovery (the
// settings read, unanswered, leaves the controller out of the host's list there).
const char* const kOwnPortsUnread[] = {"bmic 0x11 1 status=0 command=4", "bmic 0x11 1 status=0x8000000C",
                                       "bmic 0x66 1 reply=short length=4", "bmic 0x66 1 status=0x8000000D",
                                       "bmic 0x64 1 status=0 command=4"};

INSTANTIATE_TEST_SUITE_P(EachRead, UnreadOwnPorts, ::testing::ValuesIn(kOwnPortsUnread),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::to_string(info.index); });

// The box of a SAS controller in a host with a second controller, which names this host by its
// access id. When discovery cannot read one controller's own identifiers (its parameters refused,
// or answered with an access id that is no text; its identify refused), the other controller's
// are still this host's: they are listed as local, the box's other host shows no location, and
// only the ports of the controller not read that no other source names are left out.
struct OtherAdapterCase {
    const char* what;
    std::string fault;
    std::string hosts;  // the hosts "show ssp" lists under the fault
};

void PrintTo(const OtherAdapterCase& c, std::ostream* out) { *out << c.what; }

const char kThisHost[] = "502AB5D3000006A2";
const char kOtherHost[] = "502AB5D5000006F1";
const char kUnnamedPort[] = "502AB5D3000006A1";
const char kAccessId[] = "KDXA0602";
const char kUnmasked[] = "      logicaldrive 1 is unmasked\n";
const char kMasked[] = "      logicaldrive 1 is masked\n";

// The second controller's parameters read, in the host's list of controllers, answered so.
std::string secondParameters(const std::string& answer) {
    return "bmic 0x64 1 reply=short length=0xFFFFFFFF then bmic 0x64 1 " + answer;
}

const std::string kSecondUnread = sspAdapter(kThisHost, "this host", "Local", "Online", "Server") + kUnmasked +
                                  sspAdapter(kOtherHost, "other host", "???", "Online", "Windows") + kMasked +
                                  sspAdapter(kUnnamedPort, "Unknown", "Local", "Offline", "Default") + kMasked;

const std::string kFirstControllerUnread = sspAdapter(kThisHost, "this host", "???", "Online", "Server") + kUnmasked +
                                           sspAdapter(kOtherHost, "other host", "???", "Online", "Windows") + kMasked +
                                           sspAdapter(kAccessId, "Unknown", "Local", "Offline", "Default") + kMasked;

const OtherAdapterCase kOtherAdapterCases[] = {
    {"the second controller's access id no text", secondParameters("reply=garbage"), kSecondUnread},
    {"the second controller's parameters refused", secondParameters("status=0 command=4"), kSecondUnread},
    {"the first controller's identify refused", "bmic 0x11 1 status=0 command=4", kFirstControllerUnread},
};

class OtherAdapterUnread : public kdxtest::SimTopologyTest, public ::testing::WithParamInterface<OtherAdapterCase> {};

TEST_P(OtherAdapterUnread, TheOtherControllersPortsAreStillThisHosts) {
    const char kTwoAdapters[] = "two-adapters-box.json";
    useTestTopology(kTwoAdapters);
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    kdxtest::runSimTool(m_setup, "fault " + GetParam().fault);
    const kdxtest::CliRun listing = kdxtest::runCli(m_setup, {"ctrl", "csn=KDXS60100", "show", "ssp"});
    EXPECT_EQ(listing.out, "\nKDX Holvane SAS LFF Enclosure in own shelf\n" + GetParam().hosts + "\n");
    EXPECT_EQ(listing.status, 0);
}

INSTANTIATE_TEST_SUITE_P(EachRead, OtherAdapterUnread, ::testing::ValuesIn(kOtherAdapterCases),
                         [](const ::testing::TestParamInfo<OtherAdapterCase>& info) {
                             return std::to_string(info.index);
                         });

// A host adapter of this host, or a controller in it, left out of the host's list for a failed read
// (its entry in the list failed, or one of its records failed or came short), over a fibre bus and
// a SAS one: its ports are not known, so no host of a box is shown as another host's for want of
// them. The ports that were read are still this host's; the box is listed, with exit 0, and marked,
// so its presentation writes are refused and nothing is written.
struct LeftOutCase {
    const char* what;
    const char* topology;  // of sim/topologies, or of tests/e2e when `fixture`
    bool fixture;
    std::string fault;
    std::vector<std::string> listing;  // the "show ssp" command
    std::string shown;                 // and what it shows under the fault
    std::vector<std::string> write;    // a presentation write on the box
    bool writesWhenRead;               // whether that write writes on the box read whole
};

void PrintTo(const LeftOutCase& c, std::ostream* out) { *out << c.what; }

// two-paths.json: the first fibre adapter's port not read, the second's read.
const std::string kFirstFibrePortLeftOut =
    "\nKDX Voskar 50 Storage in two path array\n" +
    sspAdapter("502AB5D400000011", "first port", "???", "Online", "Server") + kUnmasked +
    sspAdapter("502AB5D400000021", "second port", "Local", "Online", "Server") + kUnmasked +
    sspAdapter("502AB5D5000000F1", "offline host", "???", "Offline", "Windows") + kMasked + "\n";
const std::vector<std::string> kTwoPathsListing = {"ctrl", "all", "show", "ssp"};
const std::vector<std::string> kTwoPathsWrite = {"ctrl",   "ch=two path array", "logicaldrive", "1",
                                                 "modify", "mask=second port",  "forced"};

// two-adapters-box.json: a SAS controller whose box names this host, and a second controller.
const std::string kOwnShelf = "\nKDX Holvane SAS LFF Enclosure in own shelf\n";
const std::vector<std::string> kOwnShelfListing = {"ctrl", "csn=KDXS60100", "show", "ssp"};
const std::vector<std::string> kOwnShelfWrite = {"ctrl", "csn=KDXS60100", "modify", "connectionname=other host",
                                                 "hostmode=Server"};

const LeftOutCase kLeftOutCases[] = {
    {"a fibre adapter's host record failed", "two-paths.json", false, "info 1 1 status=1", kTwoPathsListing,
     kFirstFibrePortLeftOut, kTwoPathsWrite, false},
    {"a fibre adapter's fibre record failed", "two-paths.json", false, "info 2 1 status=1", kTwoPathsListing,
     kFirstFibrePortLeftOut, kTwoPathsWrite, false},
    {"a fibre adapter's list entry failed", "two-paths.json", false, "enum 0x8000 1 status=1 index=0", kTwoPathsListing,
     kFirstFibrePortLeftOut, kTwoPathsWrite, false},
    {"a fibre adapter's fibre record cut short",
     "storage-system.json",
     false,
     "info 2 1 reply=short length=8",
     {"ctrl", "ch=lab array", "show", "ssp"},
     "\nKDX Voskar 50 Storage in lab array\n" + sspAdapter(kHostA, "hostA", "???", "Online", "Windows") + kUnmasked +
         sspAdapter(kHostB, "hostB", "???", "Online", "Server") + kUnmasked + "\n",
     {"ctrl", "ch=lab array", "modify", "connectionname=hostB", "hostmode=Windows"},
     true},
    {"the second controller's list entry failed", "two-adapters-box.json", true, "enum 0x8000 1 status=1 index=1",
     kOwnShelfListing, kOwnShelf + kSecondUnread + "\n", kOwnShelfWrite, true},
    {"the first controller's host record failed", "two-adapters-box.json", true, "info 1 1 status=1", kOwnShelfListing,
     kOwnShelf + kFirstControllerUnread + "\n", kOwnShelfWrite, true},
};

class LeftOutOfTheHostsList : public kdxtest::SimTopologyTest, public ::testing::WithParamInterface<LeftOutCase> {
protected:
    // A fresh state of the row's topology, with its fault prepared when one is given.
    void fresh(const std::string& fault) {
        const LeftOutCase& c = GetParam();
        if (c.fixture)
            useTestTopology(c.topology);
        else
            useTopology(c.topology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        if (!fault.empty()) kdxtest::runSimTool(m_setup, "fault " + fault);
    }
    // The ACCESS CONTROL OUT requests and the connection-name table's writes sent so far.
    std::size_t presentationWrites() {
        return readRequestLog(m_setup.stateFile,
                              "(call = 'scsi' AND opcode = 135) OR (call = 'bmic' AND opcode = 214 AND direction = 2)")
            .size();
    }
};

TEST_P(LeftOutOfTheHostsList, NoHostIsShownAsAnotherHostsAndNoPresentationIsWritten) {
    const LeftOutCase& c = GetParam();
    fresh(c.fault);
    const kdxtest::CliRun listing = kdxtest::runCli(m_setup, c.listing);
    EXPECT_EQ(listing.out, c.shown);
    EXPECT_EQ(listing.status, 0);
    fresh(c.fault);
    const kdxtest::CliRun refused = kdxtest::runCli(m_setup, c.write);
    EXPECT_EQ(refused.out, kdxtest::kFailedCommandReport);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(presentationWrites(), 0u);
    // The same write on the box read whole: the refusal above was the fault's.
    fresh("");
    kdxtest::runCli(m_setup, c.write);
    EXPECT_EQ(presentationWrites() > 0, c.writesWhenRead);
}

INSTANTIATE_TEST_SUITE_P(EachRead, LeftOutOfTheHostsList, ::testing::ValuesIn(kLeftOutCases),
                         [](const ::testing::TestParamInfo<LeftOutCase>& info) { return std::to_string(info.index); });

}  // namespace
