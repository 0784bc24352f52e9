// Text fields of controller replies: the characters up to the first NUL, never past the field.
#pragma once

#include <cstring>

#include "common/ctlstring.h"

template <unsigned int N>
Common::string wireText(const char (&field)[N]) {
    return Common::string(field, static_cast<unsigned int>(strnlen(field, N)));
}

// A fixed-width field taken whole, NUL bytes and blanks included (a product identification).
template <unsigned int N>
Common::string wholeWireText(const char (&field)[N]) {
    return Common::string(field, N);
}
