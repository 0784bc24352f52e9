/*
 * Checks that cache ratio names and read/write percentages convert into each other. A table pairs
 * the storage module's ratio constants with their shares, and one loop runs each pair both ways
 * through cacheRatioName and cacheSharesOf. Two further tests cover shares without a constant and
 * names that lack a share.
 */
#include "schema/cache_ratios.h"

#include <gtest/gtest.h>

#include "schema/storagemodnames.h"

namespace {

namespace AC = Interface::StorageMod::ArrayController;

struct NamedRatio {
    unsigned int read;
    unsigned int write;
    const char* name;
};

const NamedRatio kNamedRatios[] = {
    {0, 100, AC::ATTR_VALUE_CACHE_RATIO_0_100}, {10, 90, AC::ATTR_VALUE_CACHE_RATIO_10_90},
    {20, 80, AC::ATTR_VALUE_CACHE_RATIO_20_80}, {25, 75, AC::ATTR_VALUE_CACHE_RATIO_25_75},
    {30, 70, AC::ATTR_VALUE_CACHE_RATIO_30_70}, {40, 60, AC::ATTR_VALUE_CACHE_RATIO_40_60},
    {50, 50, AC::ATTR_VALUE_CACHE_RATIO_50_50}, {60, 40, AC::ATTR_VALUE_CACHE_RATIO_60_40},
    {70, 30, AC::ATTR_VALUE_CACHE_RATIO_70_30}, {75, 25, AC::ATTR_VALUE_CACHE_RATIO_75_25},
    {80, 20, AC::ATTR_VALUE_CACHE_RATIO_80_20}, {90, 10, AC::ATTR_VALUE_CACHE_RATIO_90_10},
    {100, 0, AC::ATTR_VALUE_CACHE_RATIO_100_0},
};

TEST(CacheRatios, TheSharesOfEveryNamedRatioSpellItsName) {
    for (const NamedRatio& ratio : kNamedRatios) {
        // Wrapping the constant in Common::string compares text, not pointers.
        EXPECT_EQ(Common::string(ratio.name), Schema::cacheRatioName(ratio.read, ratio.write)) << ratio.name;
        const Schema::CacheShares shares = Schema::cacheSharesOf(ratio.name);
        EXPECT_EQ(ratio.read, shares.readPercent) << ratio.name;
        EXPECT_EQ(ratio.write, shares.writePercent) << ratio.name;
    }
}

// Shares the storage module has no name for are spelt the same way.
TEST(CacheRatios, UnnamedSharesAreSpeltAlike) {
    // 30 and 65 add up to 95: the name is spelt from the two numbers without requiring a sum of
    // 100.
    EXPECT_EQ(Common::string("ATTR_VALUE_CACHE_RATIO_30_65"), Schema::cacheRatioName(30, 65));
    const Schema::CacheShares shares = Schema::cacheSharesOf("ATTR_VALUE_CACHE_RATIO_33_67");
    EXPECT_EQ(33.0, shares.readPercent);
    EXPECT_EQ(67.0, shares.writePercent);
}

// A missing share reads as 0 while the one present is kept: the name ending in 40 gives 40 and 0.
TEST(CacheRatios, ANameWithoutBothSharesGivesNoneItLacks) {
    const Schema::CacheShares bare = Schema::cacheSharesOf("ATTR_VALUE_CACHE_RATIO_");
    EXPECT_EQ(0.0, bare.readPercent);
    EXPECT_EQ(0.0, bare.writePercent);
    const Schema::CacheShares readOnly = Schema::cacheSharesOf("ATTR_VALUE_CACHE_RATIO_40");
    EXPECT_EQ(40.0, readOnly.readPercent);
    EXPECT_EQ(0.0, readOnly.writePercent);
}

}  // namespace
