/*
 * Converts sizes between units and formats them as text, with an unsigned 64-bit count of 512-byte
 * blocks as the common form in between. Sizes come in through convertToBlocks or strToBlock and go
 * out through convertFromBlocks or sizeString. Default output uses units of 1,024, while marketing
 * output first tries a table of known drives and then computes decimal units. A SizeEntry carries
 * text, value and unit together from the calculating methods to their callers. The constants and
 * the table are read-only, so calls do not affect each other.
 */
#include "text/guisizeconvert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/conversion.h"

namespace Conversion {

namespace {

// Two blocks make 1,024 bytes, and each further unit is 1,024 times the one before. The same
// constants serve as divisors, as factors and as the thresholds in CalculateSize.
const unsigned long long kBlocksPerKB = 2;
const unsigned long long kBlocksPerMB = 2048;
const unsigned long long kBlocksPerGB = 2097152;     // 2^21
const unsigned long long kBlocksPerTB = 2147483648;  // 2^31

// One exact block count and its label. The value and unit repeat what the label says because
// callers may take the number without the text, so the fields must be changed together.
struct MarketedLabel {
    unsigned long long blocks;
    // Ends in a space, since unitText is appended to it directly.
    const char* label;
    const char* unitText;
    double value;
    SizeConvert::EnUnitType unit;
};

// Known drive capacities and the labels they are sold under.
const MarketedLabel kMarketedLabels[] = {
    {636508, "330 ", SizeConvert::MB_STRING, 330, SizeConvert::UNIT_MB},
    {644700, "330 ", SizeConvert::MB_STRING, 330, SizeConvert::UNIT_MB},
    {1082808, "550 ", SizeConvert::MB_STRING, 550, SizeConvert::UNIT_MB},
    {1091000, "550 ", SizeConvert::MB_STRING, 550, SizeConvert::UNIT_MB},
    {2042808, "1.05 ", SizeConvert::GB_STRING, 1.05, SizeConvert::UNIT_GB},
    {2051000, "1.05 ", SizeConvert::GB_STRING, 1.05, SizeConvert::UNIT_GB},
    {4110000, "2.1 ", SizeConvert::GB_STRING, 2.1, SizeConvert::UNIT_GB},
    {8371888, "4.3 ", SizeConvert::GB_STRING, 4.3, SizeConvert::UNIT_GB},
    {8377808, "4.3 ", SizeConvert::GB_STRING, 4.3, SizeConvert::UNIT_GB},
    {8380080, "4.3 ", SizeConvert::GB_STRING, 4.3, SizeConvert::UNIT_GB},
    {8386000, "4.3 ", SizeConvert::GB_STRING, 4.3, SizeConvert::UNIT_GB},
    {17765308, "9.1 ", SizeConvert::GB_STRING, 9.1, SizeConvert::UNIT_GB},
    {17765332, "9.1 ", SizeConvert::GB_STRING, 9.1, SizeConvert::UNIT_GB},
    {71132960, "36 ", SizeConvert::GB_STRING, 36, SizeConvert::UNIT_GB},
    {143374738, "72 ", SizeConvert::GB_STRING, 72, SizeConvert::UNIT_GB},
    {286749488, "146 ", SizeConvert::GB_STRING, 146, SizeConvert::UNIT_GB},
    {488397168, "250 ", SizeConvert::GB_STRING, 250, SizeConvert::UNIT_GB},
    {585929308, "300 ", SizeConvert::GB_STRING, 300, SizeConvert::UNIT_GB},
    {585937500, "300 ", SizeConvert::GB_STRING, 300, SizeConvert::UNIT_GB},
    {976773168, "500 ", SizeConvert::GB_STRING, 500, SizeConvert::UNIT_GB},
    {1465149168, "750 ", SizeConvert::GB_STRING, 750, SizeConvert::UNIT_GB},
};

// The product of size and factor as a block count, truncated toward zero and kept in range.
unsigned long long scaledBlocks(double size, double factor) {
    const double product = size * factor;
    if (!(product > 0)) return 0;  // negative, zero or not a number
    // The limit is 2^64, the first value that does not fit. Converting such a double to an integer
    // is undefined in C++, so the test has to come before the cast.
    if (product >= 18446744073709551616.0) return std::numeric_limits<unsigned long long>::max();
    return static_cast<unsigned long long>(product);
}

void fill(SizeConvert::SizeEntry& entry, const char* number, const char* unitText, SizeConvert::EnUnitType unit) {
    entry.m_text = Common::string(number) + " " + unitText;
    // The value is read back from the formatted digits, so it agrees with the text: 3,000,000
    // blocks are about 1.43 GB, and both text and value say 1.4.
    entry.m_value = std::atof(number);
    entry.m_unit = unit;
}

}  // namespace

SizeConvert::SizeEntry::SizeEntry() : m_value(0), m_unit(UNIT_BLOCKS) {}

SizeConvert::SizeEntry::~SizeEntry() {}

Common::string SizeConvert::sizeString(unsigned long long blocks, EnConvertType kind) {
    SizeEntry entry;
    if (kind == CONVERT_MARKETING)
        GetMarketingSize(blocks, entry);
    else
        CalculateSize(blocks, entry);
    return entry.m_text;
}

Common::string SizeConvert::sizeString(const Common::string& blocks, EnConvertType kind) {
    return sizeString(strToBlock(blocks), kind);
}

Common::string SizeConvert::sizeString(double size, EnUnitType unit, EnConvertType kind) {
    // Going through blocks lets the size choose the output unit: 2,048 MB become 4,194,304 blocks
    // and show as 2.0 GB.
    return sizeString(convertToBlocks(size, unit, kind), kind);
}

Common::string SizeConvert::sizeString(const Common::string& size, EnUnitType unit, EnConvertType kind) {
    return sizeString(strToFloat(size), unit, kind);
}

void SizeConvert::Convert(double size, EnUnitType from, EnUnitType& to, double& out, EnConvertType kind) {
    // The unit in to is both request and answer: a fixed unit stays as given, while UNIT_AUTOMATIC
    // or marketing conversion replaces it with the unit chosen. Fractions of a block are lost on
    // the way.
    out = convertFromBlocks(convertToBlocks(size, from, kind), to, kind);
}

void SizeConvert::Convert(const Common::string& size, EnUnitType from, EnUnitType& to, double& out,
                          EnConvertType kind) {
    Convert(strToFloat(size), from, to, out, kind);
}

unsigned long long SizeConvert::convertToBlocks(double size, EnUnitType unit, EnConvertType kind) {
    switch (unit) {
        case UNIT_BLOCKS:
            return scaledBlocks(size, 1);
        case UNIT_TB:
            return TBToBlocks(size);
        case UNIT_GB:
            return GBToBlocks(size);
        case UNIT_MB:
            return kind == CONVERT_UI ? uiMBToBlocks(size) : MBToBlocks(size);
        case UNIT_KB:
            return KBToBlocks(size);
        // UNIT_AUTOMATIC also lands here, as it does not say what an input number measures.
        default:
            return 0;
    }
}

unsigned long long SizeConvert::convertToBlocks(const Common::string& size, EnUnitType unit, EnConvertType kind) {
    return convertToBlocks(strToFloat(size), unit, kind);
}

double SizeConvert::convertFromBlocks(unsigned long long blocks, EnUnitType& unit, EnConvertType kind) {
    SizeEntry entry;
    // Marketing conversion ignores the unit passed in and overwrites it, so callers must read unit
    // again before using the result.
    if (kind == CONVERT_MARKETING) {
        GetMarketingSize(blocks, entry);
        unit = entry.m_unit;
        return entry.m_value;
    }
    switch (unit) {
        case UNIT_BLOCKS:
            return toDouble(blocks);
        case UNIT_TB:
            return blocksToTB(blocks);
        case UNIT_GB:
            return blocksToGB(blocks);
        case UNIT_MB:
            return blocksToMB(blocks);
        case UNIT_KB:
            // Whole KB, unlike the larger units: 3 blocks give 1, not 1.5.
            return toDouble(blocksToKB(blocks));
        case UNIT_AUTOMATIC:
            CalculateSize(blocks, entry);
            unit = entry.m_unit;
            return entry.m_value;
        default:
            return 0;
    }
}

double SizeConvert::convertFromBlocks(const Common::string& blocks, EnUnitType& unit, EnConvertType kind) {
    return convertFromBlocks(strToBlock(blocks), unit, kind);
}

void SizeConvert::GetMarketingSize(unsigned long long blocks, SizeEntry& entry) {
    bool found = false;
    // The table goes first because the calculation can differ from the label: 8,386,000 blocks
    // compute to 4,293 MB, cut to 4.2 GB, but are sold as 4.3.
    FindInMarketingSizeTable(blocks, entry, found);
    if (!found) CalculateMarketingSize(blocks, entry);
}

void SizeConvert::FindInMarketingSizeTable(unsigned long long blocks, SizeEntry& entry, bool& found) {
    found = false;
    for (const MarketedLabel& label : kMarketedLabels) {
        // Only an exact count matches; a drive one block off is calculated instead. On a miss the
        // entry is left untouched.
        if (label.blocks != blocks) continue;
        entry.m_text = Common::string(label.label) + label.unitText;
        entry.m_value = label.value;
        entry.m_unit = label.unit;
        found = true;
        return;
    }
}

void SizeConvert::CalculateSize(unsigned long long blocks, SizeEntry& entry) {
    char number[64];
    // The comparisons are strict, so exactly one unit shows in the unit below: 2,147,483,648
    // blocks read as 1024.0 GB, not 1.0 TB.
    if (blocks > kBlocksPerTB) {
        std::snprintf(number, sizeof number, "%-3.1f", blocksToTB(blocks));
        fill(entry, number, TB_STRING, UNIT_TB);
    } else if (blocks > kBlocksPerGB) {
        std::snprintf(number, sizeof number, "%-3.1f", blocksToGB(blocks));
        fill(entry, number, GB_STRING, UNIT_GB);
    } else if (blocks > kBlocksPerMB) {
        // The cast cuts the fraction, where the GB and TB branches round to one decimal: 40,959
        // blocks show as 19 MB.
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(blocksToMB(blocks)));
        fill(entry, number, MB_STRING, UNIT_MB);
    } else if (blocks > kBlocksPerKB) {
        std::snprintf(number, sizeof number, "%0.0f", toDouble(blocksToKB(blocks)));
        fill(entry, number, KB_STRING, UNIT_KB);
    } else {
        // Two blocks or fewer, zero included, show as 0 MB.
        fill(entry, "0", MB_STRING, UNIT_MB);
    }
}

void SizeConvert::CalculateMarketingSize(unsigned long long blocks, SizeEntry& entry) {
    // blocks x 512 / 10^6 = blocks x 8 / 15,625, split so that no 64-bit count overflows.
    const unsigned long long mb = (blocks / 15625) * 8 + (blocks % 15625) * 8 / 15625;
    char number[64];
    // GB is the largest unit here, and its one decimal is cut, not rounded: 1,953,525,168 blocks
    // give 1,000,204 MB and show as 1000.2 GB.
    if (mb > 999) {
        std::snprintf(number, sizeof number, "%llu.%1llu", mb / 1000, (mb % 1000) / 100);
        fill(entry, number, GB_STRING, UNIT_GB);
    } else {
        std::snprintf(number, sizeof number, "%llu", mb);
        fill(entry, number, MB_STRING, UNIT_MB);
    }
}

double SizeConvert::blocksToTB(unsigned long long blocks) { return toDouble(blocks) / toDouble(kBlocksPerTB); }
double SizeConvert::blocksToGB(unsigned long long blocks) { return toDouble(blocks) / toDouble(kBlocksPerGB); }
double SizeConvert::blocksToMB(unsigned long long blocks) { return toDouble(blocks) / toDouble(kBlocksPerMB); }
unsigned long long SizeConvert::blocksToKB(unsigned long long blocks) { return blocks / kBlocksPerKB; }

unsigned long long SizeConvert::TBToBlocks(double size) { return scaledBlocks(size, toDouble(kBlocksPerTB)); }
unsigned long long SizeConvert::GBToBlocks(double size) { return scaledBlocks(size, toDouble(kBlocksPerGB)); }
unsigned long long SizeConvert::MBToBlocks(double size) { return scaledBlocks(size, toDouble(kBlocksPerMB)); }
unsigned long long SizeConvert::KBToBlocks(double size) { return scaledBlocks(size, toDouble(kBlocksPerKB)); }

// A negative size asks for no space: it stays 0 rather than becoming the 2,047 blocks of rounding.
unsigned long long SizeConvert::uiMBToBlocks(double size) {
    // Written as a negation so that a value that is not a number also gives 0.
    if (!(size >= 0)) return 0;
    const unsigned long long blocks = MBToBlocks(size);
    const unsigned long long room = std::numeric_limits<unsigned long long>::max() - blocks;
    // The extra 2,047 blocks let a later cut to whole MB still cover the request: 10.5 MB are
    // 21,504 blocks, become 23,551 and cut to 11 MB, while 10 MB become 22,527 and stay 10. Near
    // the top of the range the sum stops at the maximum and does not wrap.
    return blocks + (room < kBlocksPerMB - 1 ? room : kBlocksPerMB - 1);
}

unsigned long long SizeConvert::strToBlock(const Common::string& text) { return toNumber<unsigned long long>(text); }

double SizeConvert::strToFloat(const Common::string& text) {
    double value = 0;
    toNumber(value, text);
    return value;
}

}  // namespace Conversion

// A double holds whole numbers exactly up to 2^53, so larger block counts are rounded and sizes
// computed from them are approximate.
double toDouble(unsigned long long value) { return static_cast<double>(value); }
