/*
 * Works out the block count a drive is marketed with. A table of known raw counts is tried first;
 * a count without a row is calculated, by reading the size as a decimal figure and applying that
 * figure in binary units. Both paths take and return block counts as decimal text.
 */
#include "modules/presentationmod/readphysicaldrivepresentation.h"

#include <cstdlib>

#include "common/conversion.h"
#include "modules/presentationmod/keyed_texts.h"
#include "schema/physicaldrive.h"

namespace Operations {

namespace {

// Block counts of drives of known sizes and the counts they are sold as.
constexpr KeyedText kMarketingBlocks[] = {
    {"644700", "675840"},       {"636508", "675840"},       {"1091000", "1126400"},     {"1082808", "1126400"},
    {"2051000", "2202010"},     {"2042808", "2202010"},     {"4110000", "4404020"},     {"8386000", "9017758"},
    {"8380080", "9017758"},     {"8377808", "9017758"},     {"8371888", "9017758"},     {"17765332", "19084088"},
    {"17765308", "19084088"},   {"71132960", "75497478"},   {"143374738", "150994948"}, {"286749488", "306184198"},
    {"488397168", "524288000"}, {"585937500", "629145600"}, {"585929308", "629145600"},
};
static_assert(sizeof(kMarketingBlocks) / sizeof(kMarketingBlocks[0]) == 19, "19 known sizes");

KeyedTextTable s_MarketingBlockList;

// The decimal figure truncated after its first decimal, taken k times in binary units of 1024.
Common::string computedMarketingBlocks(const Common::string& totalBlocks) {
    double size = 0;
    Conversion::toNumber(size, totalBlocks);
    size *= 512.0;
    unsigned int units = 0;
    // Finds the decimal unit: 1953525168 blocks are 1000204886016 bytes, which four divisions
    // bring to about 1.0002.
    while (size >= 1000.0) {
        size /= 1000.0;
        ++units;
    }
    std::string figure(Conversion::toString(size).c_str());
    const std::string::size_type point = figure.find('.');
    // Keeps the point and one digit, cutting rather than rounding, so 1.0002 becomes 1.0; a figure
    // without a point stays whole.
    if (point != std::string::npos) figure = figure.substr(0, point + 2);
    double value = std::atof(figure.c_str());
    for (unsigned int i = 0; i < units; ++i) value *= 1024.0;
    value /= 512.0;
    unsigned long long blocks = static_cast<unsigned long long>(value);
    // In the example 1.0 x 1024^4 / 512 is 2147483648, and adding 2 gives 2147483650. A count that
    // already ends in 0 still moves up by 10.
    blocks += 10 - blocks % 10;
    return Conversion::toString(blocks);
}

}  // namespace

Common::string marketingBlocksFor(const Core::Device& drive) {
    const char* const totalName = Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS;
    if (!drive.hasAttribute(totalName)) return Common::string();
    const Common::string total = drive.getValueFor(totalName);
    const Common::string known = keyedTextIn(s_MarketingBlockList, kMarketingBlocks, total, Common::string());
    // Empty text was passed as the fallback above, so here it means that no row matched.
    return known.empty() ? computedMarketingBlocks(total) : known;
}

}  // namespace Operations
