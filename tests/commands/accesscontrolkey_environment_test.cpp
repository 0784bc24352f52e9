// The SSP access key named by the environment: taken when it is eight upper-case letters,
// ignored otherwise. The key is read once per process, so each case runs this program again
// with the setting in its environment and only the child's check enabled.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "commands/accesscontrolkey.h"

namespace {

const char kExpected[] = "KDX_TEST_EXPECTED_ACCESS_KEY";

// Run only in the child: the key this process took, against what its parent expects.
TEST(DISABLED_SspAccessKeyChild, IsWhatTheParentExpects) {
    const char* expected = std::getenv(kExpected);
    ASSERT_NE(expected, nullptr);
    const Common::string& key = AccessControl::sspAccessKey();
    EXPECT_EQ(std::string(key.c_str(), key.size()), expected);
}

struct EnvironmentCase {
    const char* what;
    const char* setting;  // null: not set at all
    const char* expected;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.what; }

// The exit status of this program run again for the child check alone.
int runChild(const EnvironmentCase& c) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (c.setting)
            setenv("KDX_SSP_ACCESS_KEY", c.setting, 1);
        else
            unsetenv("KDX_SSP_ACCESS_KEY");
        setenv(kExpected, c.expected, 1);
        execl("/proc/self/exe", "accesskey-child", "--gtest_also_run_disabled_tests",
              "--gtest_filter=DISABLED_SspAccessKeyChild.IsWhatTheParentExpects", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SspAccessKeyFromTheEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(SspAccessKeyFromTheEnvironment, IsTakenOnlyWhenWellFormed) { EXPECT_EQ(runChild(GetParam()), 0); }

INSTANTIATE_TEST_SUITE_P(Settings, SspAccessKeyFromTheEnvironment,
                         ::testing::Values(EnvironmentCase{"not set", nullptr, "KDXSSPKY"},
                                           EnvironmentCase{"eight upper-case letters", "QVKDXKEY", "QVKDXKEY"},
                                           EnvironmentCase{"lower case", "qvkdxkey", "KDXSSPKY"},
                                           EnvironmentCase{"seven letters", "QVKDXKE", "KDXSSPKY"},
                                           EnvironmentCase{"nine letters", "QVKDXKEYS", "KDXSSPKY"},
                                           EnvironmentCase{"a space", "QVK DXKE", "KDXSSPKY"},
                                           EnvironmentCase{"a digit", "QVKDXKE1", "KDXSSPKY"},
                                           EnvironmentCase{"the probe key", AccessControl::PROBE_KEY, "KDXSSPKY"},
                                           EnvironmentCase{"empty", "", "KDXSSPKY"}),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) {
                             return std::to_string(info.index);
                         });

}  // namespace
