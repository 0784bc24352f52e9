// The catalogue's key constants: one per English row, each named as its own text
// (ATTR_NAME_BOX_NAME holds "ATTR_NAME_BOX_NAME"), in the global namespace.
#pragma once

#define KDX_TEXT(KEY, TEXT) inline constexpr char KEY[] = #KEY;
#include "text/rows/en.def"
#undef KDX_TEXT

// Values the shell names that have no catalogue row: defined here too, so that every global text
// constant named as its text has one home. A lookup of one gives the value back unchanged.
inline constexpr char ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE[] = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
inline constexpr char ATTR_VALUE_UNAVAILABLE_REASON_NOT_LOCKED_BY_THIS[] =
    "ATTR_VALUE_UNAVAILABLE_REASON_NOT_LOCKED_BY_THIS";
