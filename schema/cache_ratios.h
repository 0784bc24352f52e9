// A cache ratio's value name carries the accelerator's read and write shares in percent,
// "ATTR_VALUE_CACHE_RATIO_25_75"; the storage module names the usual ones.
#pragma once

#include "common/ctlstring.h"

namespace Schema {

// The value name of the shares.
Common::string cacheRatioName(unsigned int readPercent, unsigned int writePercent);

struct CacheShares {
    double readPercent;
    double writePercent;
};

// The shares a name gives: the numbers past its prefix, before and after the "_" between them;
// 0 for a share the name does not give.
CacheShares cacheSharesOf(const Common::string& name);

}  // namespace Schema
