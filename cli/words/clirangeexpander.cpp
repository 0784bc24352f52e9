/*
 * Expands a comma-separated drive list into single ids. Each element with a dash becomes a range,
 * whose two ends are checked, clamped to the maxima for their form and compared for order; the
 * first end is then stepped like an odometer until it reaches the last. Ports are compared by
 * their place in the port chain, other positions by their number. The first fault is reported once
 * and empties the whole result, so callers must treat an empty text as a refusal.
 */
#include "cli/words/clirangeexpander.h"

#include <climits>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/words/cliwordsnames.h"
#include "common/compoundlist.h"

namespace {

// Stands for "start at the last position"; increment replaces it with the real index.
const unsigned kLastPosition = 9999;

const std::vector<std::string> kBoxBayMaxima = {"8", "35"};
const std::vector<std::string> kPortBoxBayMaxima = {"4", "8", "35"};
// The 9 is below any valid switch bay (31 to 98), so increment does not advance that position.
// This fits the rule that both ends name the same switch bay.
const std::vector<std::string> kSwitchBayMaxima = {"9", "8", "35"};

// The port chain in stepping order; a port's number is its place in it.
const char* const kPorts[] = {"1I", "2I", "3I", "4I", "1E", "2E"};
const int kPortCount = sizeof kPorts / sizeof kPorts[0];

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool allDigits(const std::string& text) {
    for (char c : text) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// Leading white space, a sign and decimal digits, as atoi reads them, without overflow.
int leadingNumber(const std::string& text) {
    std::string::size_type i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping as soon as the int range is passed keeps value far below the long long limit,
        // however many digits follow.
        if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

std::string successor(const std::string& position) {
    for (int i = 0; i + 1 < kPortCount; ++i) {
        if (position == kPorts[i]) return kPorts[i + 1];
    }
    // The sum is made in long long, because leadingNumber can return INT_MAX.
    return std::to_string(static_cast<long long>(leadingNumber(position)) + 1);
}

std::string joinedId(const std::vector<std::string>& positions) {
    return CLI_HELPERS::fuse(positions.begin(), positions.end(), ":");
}

bool isValidPortOrSwitchBay(const std::string& position) {
    std::string::size_type letter = position.find('E');
    if (letter == std::string::npos) letter = position.find('I');
    if (letter != std::string::npos) {
        return allDigits(position.substr(0, letter)) || letter + 1 == position.size();
    }
    // A switch bay is two digits, the first 3 to 9 and the second 1 to 8: "31" passes, "39" does
    // not.
    return position.size() == 2 && position[0] >= '3' && position[0] <= '9' && position[1] >= '1' && position[1] <= '8';
}

// Reports the fault and answers the empty text, the result of a refused list.
std::string refused(CError::Report report, const std::string& message) {
    report(message, "");
    return "";
}

// One range "first-last" of an upper-cased element; empty after a reported fault.
std::string expandRange(const std::string& element, const std::string& firstText, const std::string& lastText,
                        CError::Report report) {
    std::vector<std::string> first = Common::split(firstText, ":");
    std::vector<std::string> last = Common::split(lastText, ":");
    std::vector<std::string> maxima;
    if (first.size() == 2) {
        maxima = kBoxBayMaxima;
    } else if (firstText.find_first_of("EI") != std::string::npos) {
        maxima = kPortBoxBayMaxima;
    } else if (first[0] != last[0]) {
        return refused(
            report,
            "For SwitchBay:PortId:Bay configurations, the beginning and ending SwitchBay number must be the same: ");
    } else {
        maxima = kSwitchBayMaxima;
    }
    // The sizes are compared first because the form was chosen mostly from the first end. The
    // checks also clamp both ends in place, so the order test and the stepping below work on
    // clamped values.
    if (first.size() != last.size() || !CRangeExpander::isValidDigitSyntax(first, maxima) ||
        !CRangeExpander::isValidDigitSyntax(last, maxima)) {
        return refused(report, "Invalid physical drive syntax: " + element);
    }
    for (std::vector<std::string>::size_type i = 0; i < first.size(); ++i) {
        const int from = atoi_ex(first[i]);
        const int to = atoi_ex(last[i]);
        // The first position that differs decides: 1:30-2:5 is ascending because box 1 is below
        // box 2, although bay 30 is above bay 5.
        if (from == to) continue;
        if (from > to)
            return refused(report, "The following drive range must be specified in ascending order: " + element);
        break;
    }
    // The first end is an id of the range too, so it is stored before stepping. 1:34-2:2 gives
    // 1:34*, 1:35*, 2:0*, 2:1*, 2:2*; the carry into the next box starts at bay 0.
    std::vector<std::string> ids = {joinedId(first) + "*"};
    while (CRangeExpander::increment(first, last, maxima, kLastPosition)) ids.push_back(joinedId(first) + "*");
    return CLI_HELPERS::fuse(ids.begin(), ids.end(), ",");
}

}  // namespace

int atoi_ex(const std::string& position) {
    // The port table comes first, since reading only the digits would give 1I and 1E the same
    // number.
    for (int i = 0; i < kPortCount; ++i) {
        if (position == kPorts[i]) return i + 1;
    }
    return leadingNumber(position);
}

bool digit_compare(const std::string& first, const std::string& second) { return atoi_ex(first) >= atoi_ex(second); }

std::string CRangeExpander::expandDriveNumbers(const std::string& list, CError::Report report) {
    std::string text = list;
    // The two keywords stay in lower case; in other lists "1e" must become "1E" to match the port
    // table and the letter tests.
    if (text != CliWord::all && text != CliWord::allunassigned) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    std::vector<std::string> elements = Common::split(text, ",");
    for (std::string& element : elements) {
        const std::vector<std::string> ends = Common::split(element, "-");
        // A single id is passed on without validation and without the "*" tag, so "1:2,1:4-1:5"
        // becomes "1:2,1:4*,1:5*".
        if (ends.size() == 1) continue;
        if (ends.size() > 2) return refused(report, "Invalid physical drive syntax: " + element);
        element = expandRange(element, ends[0], ends[1], report);
        // A successful range holds at least its first id, so an empty text can only mean a fault
        // that has already been reported.
        if (element.empty()) return "";
    }
    return CLI_HELPERS::fuse(elements.begin(), elements.end(), ",");
}

bool CRangeExpander::isValidDigitSyntax(std::vector<std::string>& id, const std::vector<std::string>& maxima) {
    if ((id.size() != 2 && id.size() != 3) || maxima.size() != id.size()) return false;
    // In a three-part id the port or switch bay is left out of the digit test and the clamping; it
    // is checked at the end.
    const std::vector<std::string>::size_type firstNumeric = id.size() == 3 ? 1 : 0;
    // All digits are tested before anything is clamped, so an id refused here is unchanged.
    for (std::vector<std::string>::size_type i = firstNumeric; i < id.size(); ++i) {
        if (!allDigits(id[i])) return false;
    }
    for (std::vector<std::string>::size_type i = firstNumeric; i < id.size(); ++i) {
        if (atoi_ex(id[i]) > atoi_ex(maxima[i])) {
            id[i] = maxima[i];
            // A box above its maximum also moves the bay to its maximum: with maxima 8 and 35, 9:1
            // becomes 8:35, the very last bay, and not 8:1.
            if (i == firstNumeric) id.back() = maxima.back();
        }
        if (atoi_ex(id[i]) < 1) id[i] = "0";
    }
    return id.size() == 2 || isValidPortOrSwitchBay(id[0]);
}

bool CRangeExpander::increment(std::vector<std::string>& current, const std::vector<std::string>& last,
                               const std::vector<std::string>& maxima, unsigned position) {
    // Refusing an empty id also keeps size() - 1 below from wrapping.
    if (current.empty() || last.size() != current.size() || maxima.size() != current.size()) return false;
    if (position == kLastPosition) position = static_cast<unsigned>(current.size() - 1);
    if (position >= current.size()) return false;
    bool reachedLast = true;
    for (std::vector<std::string>::size_type i = 0; i < current.size(); ++i) {
        // The end is reached only when every position is at least that of the last id; 1:35 is not
        // yet past 2:2.
        reachedLast = reachedLast && digit_compare(current[i], last[i]);
    }
    if (reachedLast) return false;
    if (digit_compare(current[position], maxima[position])) {
        // No position is left to carry into. Lower positions may already have been reset to 0, so
        // the id must not be used after a false result.
        if (position == 0) return false;
        current[position] = "0";
        return increment(current, last, maxima, position - 1);
    }
    current[position] = successor(current[position]);
    return true;
}
