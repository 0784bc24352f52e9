#pragma once
// The English table ends with rows this system adds for values of devices that the table's own
// rows leave without a text (the last block of text/rows/en.def); no translated table carries
// them, so every language shows their English text.

#include <cstddef>

inline constexpr std::size_t kAddedEnglishValueRows = 25;
