/*
 * Builds the value name of a cache ratio from two percentages and takes such a name apart again.
 * Both directions rely on one prefix constant, which is checked against the storage module's own
 * name at compile time.
 */
#include "schema/cache_ratios.h"

#include "common/conversion.h"
#include "schema/storagemodnames.h"

namespace Schema {

namespace {

constexpr char kPrefix[] = "ATTR_VALUE_CACHE_RATIO_";
// sizeof counts the terminating null, which is not part of the prefix.
constexpr unsigned int kPrefixLength = sizeof(kPrefix) - 1;

constexpr bool startsWithPrefix(const char* name) {
    // A name shorter than the prefix differs at its terminating null, so the loop stops before
    // reading past it.
    for (unsigned int i = 0; i < kPrefixLength; ++i)
        if (name[i] != kPrefix[i]) return false;
    return true;
}
static_assert(startsWithPrefix(Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_RATIO_50_50),
              "the prefix of the storage module's ratio names");

}  // namespace

Common::string cacheRatioName(unsigned int readPercent, unsigned int writePercent) {
    return Common::string(kPrefix) + Conversion::toString(readPercent) + "_" + Conversion::toString(writePercent);
}

CacheShares cacheSharesOf(const Common::string& name) {
    // Only the length is tested here, not the prefix text; a name with nothing past the prefix
    // leaves an empty split.
    const Common::string split = name.size() > kPrefixLength ? name.substr(kPrefixLength) : Common::string();
    const unsigned int separator = split.find('_');
    CacheShares shares{0.0, 0.0};
    Conversion::toNumber(shares.readPercent, split.substr(0, separator));
    // For "25_75" the separator is at 2, so the read share comes from "25" and the write share
    // from "75".
    if (separator != Common::string::npos) Conversion::toNumber(shares.writePercent, split.substr(separator + 1));
    return shares;
}

}  // namespace Schema
