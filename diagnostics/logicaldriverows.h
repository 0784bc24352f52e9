// Row forms the logical-drive report's blocks share beside the common interpretation rows: one
// index child per drive of the logical drive, and extended word arrays sized in words.
#pragma once

#include "diagnostics/interpretationrows.h"

#include <cstdint>
#include <functional>

namespace LogicalDriveReport {

using DiagnosticRows::Association;
using DiagnosticRows::ExtendedMember;
using DiagnosticRows::ExtendedPart;
using DiagnosticRows::Section;

typedef std::function<bool(unsigned int)> Selected;

// A per-drive counter array of `count` 16-bit elements at `offset`: an index child for each
// selected element, naming the drive of its index and warning when the counter is not 0.
void appendCounters(Section& section, const char* member, uint64_t offset, unsigned int count, const Selected& selected,
                    Association association);
// An array of drive numbers (`width` bytes each) at `offset`: an index child for each selected
// element, naming the drive number the element holds.
void appendDriveNumbers(Section& section, const char* member, uint64_t offset, unsigned int width, unsigned int count,
                        const Selected& selected);
// An extended array of `words` 16-bit elements, appended with its size as a count of words.
ExtendedPart appendExtendedWords(Section& section, const ExtendedMember& member, unsigned int words);

}  // namespace LogicalDriveReport
