#pragma once
// The catalogue's key constants: one per English row, each named as its own text
// (ATTR_NAME_BOX_NAME holds "ATTR_NAME_BOX_NAME"), in the global namespace.

#define KDX_TEXT(KEY, TEXT) inline constexpr char KEY[] = #KEY;
#include "text/rows/en.def"
#undef KDX_TEXT
