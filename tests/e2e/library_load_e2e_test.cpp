// The real program with a management library that cannot serve: missing, cut short, or lacking an
// entry point. Each is named on standard error with the reason before the program's own report,
// and none ends the program with a signal.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"

namespace {

const char kLibraryPrefix[] = "The management library libtslimgr.so ";
const std::string kNoControllers = "\nError: No controllers detected.\n\n";

class LibraryLoad : public kdxtest::SimTopologyTest {
protected:
    void SetUp() override {
        SimTopologyTest::SetUp();
        useTopology("default.json");
        std::ifstream in(std::string(KDX_SIM_LIBRARY_DIR) + "/libtslimgr.so", std::ios::binary);
        m_library.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(m_library.size(), sizeof(Elf64_Ehdr));
    }
    // A folder of its own holding the first bytes of the simulated library; the path of the copy.
    std::string cutLibrary(const std::string& folder, size_t kept) {
        const std::string dir = m_directory + "/" + folder;
        mkdir(dir.c_str(), 0755);
        m_setup.libraryDir = dir;
        std::ofstream(dir + "/libtslimgr.so", std::ios::binary) << m_library.substr(0, kept);
        return dir + "/libtslimgr.so";
    }
    size_t sectionHeaders() const {
        Elf64_Ehdr header;
        m_library.copy(reinterpret_cast<char*>(&header), sizeof header);
        return header.e_shoff;
    }
    std::string truncated(const std::string& path, size_t kept) const {
        return kLibraryPrefix + std::string("could not be loaded: ") + path + " is truncated: " + std::to_string(kept) +
               " bytes where its headers describe " + std::to_string(m_library.size()) + "\n";
    }
    void expectReported(const std::string& reported) {
        const kdxtest::CliRun result = kdxtest::runCli(m_setup, {"ctrl", "all", "show"});
        EXPECT_EQ(result.err, reported);
        EXPECT_EQ(result.out, kNoControllers);
        EXPECT_EQ(result.status, 1);
    }

    std::string m_library;
};

TEST_F(LibraryLoad, AMissingLibraryIsNamedWithTheLoadersReason) {
    m_setup.libraryDir = m_directory;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"ctrl", "all", "show"}, std::vector<std::string>{"ctrl", "slot=3", "show"}}) {
        const kdxtest::CliRun result = kdxtest::runCli(m_setup, arguments);
        EXPECT_EQ(result.err, kLibraryPrefix + std::string("could not be loaded: libtslimgr.so: cannot open shared "
                                                           "object file: No such file or directory\n"));
        EXPECT_EQ(result.status, 1);
    }
}

TEST_F(LibraryLoad, ALibraryCutInsideItsSegmentsIsRefusedBeforeItIsMapped) {
    const std::string path = cutLibrary("segments", 4096);
    expectReported(truncated(path, 4096));
}

// Beside a capability folder the loader might take another file, so the file it did map is
// checked before anything of it is called.
TEST_F(LibraryLoad, ALibraryCutBeforeItsSectionHeadersIsRefusedBeforeItIsCalled) {
    const std::string path = cutLibrary("sections", sectionHeaders());
    mkdir((m_setup.libraryDir + "/tls").c_str(), 0755);
    expectReported(truncated(path, sectionHeaders()));
}

// Beside capability folders the loader may take a variant from one of them, so the search
// folder's own file says nothing of the file it maps: a cut file there, with whole variants in
// each subfolder this machine's loader may search, is not refused, and the program runs on the
// file the loader mapped as it runs on the library in its own folder.
TEST_F(LibraryLoad, ACutFileBesideCapabilityFoldersIsNotTakenForTheFileTheLoaderMaps) {
    cutLibrary("variants", sectionHeaders());
    const std::string folder = m_setup.libraryDir;
    mkdir((folder + "/glibc-hwcaps").c_str(), 0755);
    for (const char* variant :
         {"glibc-hwcaps/x86-64-v2", "glibc-hwcaps/x86-64-v3", "glibc-hwcaps/x86-64-v4", "x86_64"}) {
        mkdir((folder + "/" + variant).c_str(), 0755);
        std::ofstream(folder + "/" + variant + "/libtslimgr.so", std::ios::binary) << m_library;
    }
    const kdxtest::CliRun besideVariants = kdxtest::runCli(m_setup, {"ctrl", "all", "show"});
    m_setup.libraryDir.clear();
    const kdxtest::CliRun ownFolder = kdxtest::runCli(m_setup, {"ctrl", "all", "show"});
    ASSERT_EQ(ownFolder.status, 0);
    ASSERT_NE(ownFolder.out, kNoControllers);
    EXPECT_EQ(besideVariants.err, "");
    EXPECT_EQ(besideVariants.out, ownFolder.out);
    EXPECT_EQ(besideVariants.status, 0);
}

TEST_F(LibraryLoad, ALibraryLackingAnEntryPointIsNamedWithIt) {
    m_setup.libraryDir = KDX_PARTIAL_LIBRARY_DIR;
    expectReported(kLibraryPrefix + std::string("lacks the entry point InfoMgrSetObjectInfo: ") +
                   KDX_PARTIAL_LIBRARY_DIR + "/libtslimgr.so: undefined symbol: InfoMgrSetObjectInfo\n");
}

}  // namespace
