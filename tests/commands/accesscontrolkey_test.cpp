// The SSP access key setting: eight upper-case letters, never the probe key.
#include <gtest/gtest.h>

#include <string>

#include "commands/accesscontrolkey.h"

namespace {

// Copies by pointer and length, so the comparisons below see the whole stored key.
std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }

TEST(SspAccessKey, StartsAsTheSystemsKeyAndTakesOnlyEightUpperCaseLettersOtherThanTheProbeKey) {
    const std::string original = text(AccessControl::sspAccessKey());
    EXPECT_EQ("KDXSSPKY", original);
    EXPECT_NE(original, AccessControl::PROBE_KEY);
    // Each entry but the last breaks the letter rule in one way. "KDX SSPK" has the right length
    // of eight and is refused for its space alone.
    const char* const refused[] = {
        "KDXSSPK", "KDXSSPKYZ", "kdxsspky", "KDXSSPK1", "KDX SSPK", "", AccessControl::PROBE_KEY};
    for (const char* key : refused) {
        EXPECT_FALSE(AccessControl::setSspAccessKey(key)) << key;
        EXPECT_EQ(original, text(AccessControl::sspAccessKey())) << key;
    }
    EXPECT_TRUE(AccessControl::setSspAccessKey("QVKADEXA"));
    EXPECT_EQ("QVKADEXA", text(AccessControl::sspAccessKey()));
    // The key is process-wide; without this, later tests would start from QVKADEXA.
    EXPECT_TRUE(AccessControl::setSspAccessKey(original.c_str()));
}

}  // namespace
