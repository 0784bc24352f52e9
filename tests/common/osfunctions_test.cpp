/*
 * Tests the operating system helpers: the administrator check, the sleep, the system message
 * lookup, the module name and the directory scan filter. The administrator cases change user ids
 * in a child process, which leaves the ids of the test program as they were; the scan test works
 * on real files in a temporary directory.
 */
#include "common/osfunctions.h"
#include "common/osmodule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/common/forkedprocess.h"

namespace {

struct UserIds {
    uid_t real;
    uid_t effective;
    bool admin;
};

class IsAdminTest : public ::testing::TestWithParam<UserIds> {};

TEST_P(IsAdminTest, AnswersByTheEffectiveUserId) {
    // Setting arbitrary user ids needs root, so the cases can't be set up otherwise.
    ASSERT_EQ(0u, geteuid()) << "the tests run as the administrator";
    const UserIds ids = GetParam();
    EXPECT_EQ(0, kdxtest::runInChild([&] {
                  ASSERT_EQ(0, setresuid(ids.real, ids.effective, 0));
                  EXPECT_EQ(ids.admin, OSFunctions::IsAdmin());
              }));
}

// The two middle cases tell the ids apart: real 0 with effective 65534 isn't an administrator,
// real 65534 with effective 0 is.
INSTANTIATE_TEST_SUITE_P(Users, IsAdminTest,
                         ::testing::Values(UserIds{0, 0, true}, UserIds{0, 65534, false}, UserIds{65534, 0, true},
                                           UserIds{65534, 1, false}));

TEST(OSFunctionsTest, SleepsTheMillisecondsGiven) {
    auto start = std::chrono::steady_clock::now();
    OSFunctions::Sleep(0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
    start = std::chrono::steady_clock::now();
    // A time that isn't a whole number of seconds: a sleep cut down to 1 second would miss the
    // lower bound of 1.5.
    OSFunctions::Sleep(1500);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.5);
}

TEST(OSFunctionsTest, HasNoSystemMessageTexts) {
    for (unsigned int code : {0u, 1u, 2u, 0x80000004u, 0xFFFFFFFFu})
        EXPECT_EQ("", OSFunctions::systemMessageFor(code)) << code;
}

TEST(ModuleNameTest, IsTheFixedModuleName) {
    EXPECT_STREQ("application.exe", Common::moduleName().c_str());
    EXPECT_EQ(15u, Common::moduleName().size());
}

TEST(IfMatchTest, KeepsOnlyTheModulesLogFileInADirectoryScan) {
    char pattern[] = "/tmp/kdxscan.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    // Copied after mkdtemp, which writes the final name into the pattern itself.
    const std::string directory = pattern;
    // Only the first name may pass. The others add a suffix, add a prefix, put another character
    // where the dot belongs, or differ altogether.
    const std::vector<std::string> names = {"application.exe.log", "application.exe.log.old", "xapplication.exe.log",
                                            "applicationXexe.log", "other.log"};
    for (const std::string& name : names) close(open((directory + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
    dirent** entries = nullptr;
    int count = scandir(directory.c_str(), &entries, ifMatch, alphasort);
    std::vector<std::string> kept;
    for (int i = 0; i < count; ++i) {
        kept.push_back(entries[i]->d_name);
        // scandir allocates each entry as well as the array, so both have to be freed.
        free(entries[i]);
    }
    free(entries);
    // The files go first because rmdir refuses a directory that isn't empty.
    for (const std::string& name : names) unlink((directory + "/" + name).c_str());
    rmdir(directory.c_str());
    EXPECT_EQ(std::vector<std::string>{"application.exe.log"}, kept);
}

}  // namespace
