// Lists and ranges of physical-drive ids (the values of drives= and spares=) turned into a flat
// list of single ids; an id that a range produced ends in the skippable tag "*".
#pragma once

#include <string>
#include <vector>

#include "cli/base/clierror.h"

class CRangeExpander {
public:
    // The expanded list, or the empty text after a reported fault.
    static std::string expandDriveNumbers(const std::string& list, CError::Report report);
    // Checks the positions of one id against the maxima and clamps them into range.
    static bool isValidDigitSyntax(std::vector<std::string>& id, const std::vector<std::string>& maxima);
    // Advances the id by one step towards the last id, odometer-like; false when there is none.
    // The position 9999 stands for the last position.
    static bool increment(std::vector<std::string>& current, const std::vector<std::string>& last,
                          const std::vector<std::string>& maxima, unsigned position);
};

// The number of a position: ports 1I to 4I are 1 to 4, 1E and 2E are 5 and 6; any other text
// has the value of its leading decimal digits, saturated at the int range.
int atoi_ex(const std::string& position);
// True when the first position's number is at least the second's.
bool digit_compare(const std::string& first, const std::string& second);
