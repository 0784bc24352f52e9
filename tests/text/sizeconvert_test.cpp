/*
 * Checks the conversion between block counts and sizes for people. The expected numbers fix a
 * block at 512 bytes and two ways of counting: steps of 1024 by default, and decimal units with a
 * table of marketed labels. Most tests run a list of cases around the points where a unit changes,
 * a fraction is cut or a value saturates, and compare text, number and unit together.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/guisizeconvert.h"

using Conversion::SizeConvert;

namespace sizeconvert_test {

std::string bytes(const Common::string& text) { return std::string(text.c_str(), text.size()); }

// One expected result: the block count put in, then the text, value and unit that must come out.
// The count is also printed on failure to tell the cases apart.
struct EntryCase {
    unsigned long long blocks;
    const char* text;
    double value;
    SizeConvert::EnUnitType unit;
};

void expectEntry(const SizeConvert::SizeEntry& entry, const EntryCase& c) {
    EXPECT_EQ(bytes(entry.m_text), c.text) << c.blocks;
    EXPECT_DOUBLE_EQ(entry.m_value, c.value) << c.blocks;
    EXPECT_EQ(entry.m_unit, c.unit) << c.blocks;
}

const unsigned long long kMax = 18446744073709551615ull;

// A unit is kept up to and including 1024 of it: 2048 blocks are still "1024 KB", and 2049 become
// "1 MB". KB and MB are cut to whole numbers, so 4095 blocks, almost 2 MB, show as 1 MB, while GB
// and TB are rounded to one decimal. Counts up to 2 blocks show as "0 MB".
TEST(SizeConversion, AutomaticUnitChangesOnlyAboveEachBoundary) {
    const EntryCase cases[] = {
        {0, "0 MB", 0, SizeConvert::UNIT_MB},
        {2, "0 MB", 0, SizeConvert::UNIT_MB},
        {3, "1 KB", 1, SizeConvert::UNIT_KB},
        {2048, "1024 KB", 1024, SizeConvert::UNIT_KB},
        {2049, "1 MB", 1, SizeConvert::UNIT_MB},
        {4095, "1 MB", 1, SizeConvert::UNIT_MB},
        {2097152, "1024 MB", 1024, SizeConvert::UNIT_MB},
        {2097153, "1.0 GB", 1.0, SizeConvert::UNIT_GB},
        {3145728, "1.5 GB", 1.5, SizeConvert::UNIT_GB},
        {2202009, "1.0 GB", 1.0, SizeConvert::UNIT_GB},  // just below 1.05
        {2202010, "1.1 GB", 1.1, SizeConvert::UNIT_GB},  // just above it: rounded to nearest
        {2147483648ull, "1024.0 GB", 1024.0, SizeConvert::UNIT_GB},
        {2147483649ull, "1.0 TB", 1.0, SizeConvert::UNIT_TB},
        {kMax, "8589934592.0 TB", 8589934592.0, SizeConvert::UNIT_TB},
    };
    for (const EntryCase& c : cases) {
        SizeConvert::SizeEntry entry;
        SizeConvert::CalculateSize(c.blocks, entry);
        expectEntry(entry, c);
        EXPECT_EQ(bytes(SizeConvert::sizeString(c.blocks, SizeConvert::CONVERT_DEFAULT)), c.text);
    }
}

// A count found in the label table takes its label, and the neighbouring count is computed:
// 71132960 blocks are "36 GB", but one block more gives 36.4 GB, from 36,420,076,032 bytes.
// Computed sizes stay in GB above 1000 GB.
TEST(SizeConversion, MarketedLabelsWinAndOtherCountsAreDecimalWithATruncatedTenth) {
    const EntryCase cases[] = {
        {71132960, "36 GB", 36, SizeConvert::UNIT_GB},
        {286749488, "146 GB", 146, SizeConvert::UNIT_GB},  // computed it would be 146.8 GB
        {636508, "330 MB", 330, SizeConvert::UNIT_MB},
        {2042808, "1.05 GB", 1.05, SizeConvert::UNIT_GB},
        {1465149168, "750 GB", 750, SizeConvert::UNIT_GB},
        {71132961, "36.4 GB", 36.4, SizeConvert::UNIT_GB},
        {1953125, "1.0 GB", 1.0, SizeConvert::UNIT_GB},
        {1951171, "998 MB", 998, SizeConvert::UNIT_MB},
        {3906250000ull, "2000.0 GB", 2000.0, SizeConvert::UNIT_GB},
        {3906248047ull, "1999.9 GB", 1999.9, SizeConvert::UNIT_GB},  // 1,999,999 MB: the tenth is cut, not rounded
        {0, "0 MB", 0, SizeConvert::UNIT_MB},
        {kMax, "9444732965739.2 GB", 9444732965739.2, SizeConvert::UNIT_GB},
    };
    for (const EntryCase& c : cases) {
        SizeConvert::SizeEntry entry;
        SizeConvert::GetMarketingSize(c.blocks, entry);
        expectEntry(entry, c);
        EXPECT_EQ(bytes(SizeConvert::sizeString(c.blocks, SizeConvert::CONVERT_MARKETING)), c.text);
    }
}

TEST(SizeConversion, LabelLookupLeavesTheEntryAloneWhenTheCountIsUnknown) {
    SizeConvert::SizeEntry entry;
    EXPECT_EQ(bytes(entry.m_text), "");
    // Starts as true so that the check proves the lookup wrote false itself.
    bool found = true;
    SizeConvert::FindInMarketingSizeTable(71132961, entry, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(bytes(entry.m_text), "");
    SizeConvert::FindInMarketingSizeTable(143374738, entry, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(bytes(entry.m_text), "72 GB");
}

TEST(SizeConversion, SizesBecomeBlocksIn1024Steps) {
    struct Case {
        double size;
        SizeConvert::EnUnitType unit;
        SizeConvert::EnConvertType kind;
        unsigned long long blocks;
    };
    // The UI kind adds 2047 blocks, one less than a MB: 100 MB is 204800 blocks and becomes
    // 206847. Negative sizes give 0 without that addition, whereas size 0 does get it. Fractions
    // of a block are cut, and sizes too large for 64 bits give the largest count.
    const Case cases[] = {
        {100, SizeConvert::UNIT_MB, SizeConvert::CONVERT_DEFAULT, 204800},
        {100, SizeConvert::UNIT_MB, SizeConvert::CONVERT_UI, 206847},
        {100, SizeConvert::UNIT_MB, SizeConvert::CONVERT_MARKETING, 204800},
        {1.5, SizeConvert::UNIT_GB, SizeConvert::CONVERT_DEFAULT, 3145728},
        {2, SizeConvert::UNIT_TB, SizeConvert::CONVERT_DEFAULT, 4294967296ull},
        {1.5, SizeConvert::UNIT_KB, SizeConvert::CONVERT_DEFAULT, 3},
        {7.9, SizeConvert::UNIT_BLOCKS, SizeConvert::CONVERT_DEFAULT, 7},
        {-5, SizeConvert::UNIT_MB, SizeConvert::CONVERT_DEFAULT, 0},
        {-5, SizeConvert::UNIT_MB, SizeConvert::CONVERT_UI, 0},
        {0, SizeConvert::UNIT_MB, SizeConvert::CONVERT_UI, 2047},
        {10, SizeConvert::UNIT_AUTOMATIC, SizeConvert::CONVERT_DEFAULT, 0},
        {1e30, SizeConvert::UNIT_TB, SizeConvert::CONVERT_DEFAULT, kMax},
        {1e30, SizeConvert::UNIT_MB, SizeConvert::CONVERT_UI, kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeConvert::convertToBlocks(c.size, c.unit, c.kind), c.blocks) << c.size << " unit " << c.unit;
    EXPECT_EQ(SizeConvert::convertToBlocks("1.5", SizeConvert::UNIT_GB, SizeConvert::CONVERT_DEFAULT), 3145728u);
    EXPECT_EQ(SizeConvert::convertToBlocks("nan", SizeConvert::UNIT_GB, SizeConvert::CONVERT_DEFAULT), 0u);
}

TEST(SizeConversion, BlocksBecomeSizesAndTheAutomaticUnitReportsItsChoice) {
    // The unit is passed by reference and may be rewritten, so it is set again before each call
    // that relies on it.
    SizeConvert::EnUnitType unit = SizeConvert::UNIT_AUTOMATIC;
    EXPECT_DOUBLE_EQ(SizeConvert::convertFromBlocks(3145728ull, unit, SizeConvert::CONVERT_DEFAULT), 1.5);
    EXPECT_EQ(unit, SizeConvert::UNIT_GB);
    unit = SizeConvert::UNIT_KB;
    // KB are cut to whole numbers, 2.5 to 2, but the MB case below keeps its fraction.
    EXPECT_DOUBLE_EQ(SizeConvert::convertFromBlocks(5ull, unit, SizeConvert::CONVERT_DEFAULT), 2);
    unit = SizeConvert::UNIT_MB;
    EXPECT_DOUBLE_EQ(SizeConvert::convertFromBlocks("3072", unit, SizeConvert::CONVERT_DEFAULT), 1.5);
    // The marketing kind replaces the requested MB by the unit of the label, GB.
    unit = SizeConvert::UNIT_MB;
    EXPECT_DOUBLE_EQ(SizeConvert::convertFromBlocks(71132960ull, unit, SizeConvert::CONVERT_MARKETING), 36);
    EXPECT_EQ(unit, SizeConvert::UNIT_GB);
    unit = SizeConvert::UNIT_BLOCKS;
    EXPECT_DOUBLE_EQ(SizeConvert::convertFromBlocks(kMax, unit, SizeConvert::CONVERT_DEFAULT), 18446744073709551616.0);
    // A value outside the enumeration must give 0.
    unit = static_cast<SizeConvert::EnUnitType>(9);
    EXPECT_DOUBLE_EQ(SizeConvert::convertFromBlocks(100ull, unit, SizeConvert::CONVERT_DEFAULT), 0);

    SizeConvert::EnUnitType to = SizeConvert::UNIT_AUTOMATIC;
    double out = 0;
    // 1024 MB is 2097152 blocks, exactly on the boundary, so the automatic unit stays MB.
    SizeConvert::Convert("1024", SizeConvert::UNIT_MB, to, out, SizeConvert::CONVERT_DEFAULT);
    EXPECT_DOUBLE_EQ(out, 1024);
    EXPECT_EQ(to, SizeConvert::UNIT_MB);
    EXPECT_EQ(bytes(SizeConvert::sizeString(1.5, SizeConvert::UNIT_GB, SizeConvert::CONVERT_DEFAULT)), "1.5 GB");
    // The size is read in steps of 1024 but shown in decimal units: 36 GB is 75497472 blocks, or
    // 38,654,705,664 bytes, which is cut to 38.6 GB.
    EXPECT_EQ(bytes(SizeConvert::sizeString("36", SizeConvert::UNIT_GB, SizeConvert::CONVERT_MARKETING)), "38.6 GB");
}

// Leading blanks are skipped, reading stops at the first character that does not belong to the
// number, and a text that starts with no number gives 0.
TEST(SizeConversion, TextsAreReadAsTheirLeadingNumber) {
    EXPECT_EQ(SizeConvert::strToBlock("  42abc"), 42u);
    EXPECT_EQ(SizeConvert::strToBlock("abc"), 0u);
    EXPECT_EQ(SizeConvert::strToBlock("18446744073709551615"), kMax);
    EXPECT_DOUBLE_EQ(SizeConvert::strToFloat("1.25GB"), 1.25);
    EXPECT_DOUBLE_EQ(SizeConvert::strToFloat("GB"), 0);
}

TEST(SizeConversion, Unsigned64BitValuesConvertAsUnsigned) {
    EXPECT_EQ(toDouble(0), 0.0);
    // Read as signed, 2 to the power 63 would turn negative. The largest count is no exact double
    // and rounds up to 2 to the power 64.
    EXPECT_EQ(toDouble(9223372036854775808ull), 9223372036854775808.0);
    EXPECT_EQ(toDouble(kMax), 18446744073709551616.0);
}

}  // namespace sizeconvert_test
