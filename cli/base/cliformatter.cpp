/*
 * Wraps text by building a line character by character and considering a break when the line's
 * length reaches a multiple of the width. The characters on either side of that position then tell
 * whether the break falls inside a word or between two, and getWord() supplies the whole word when
 * it has to move down.
 */
#include "cli/base/cliformatter.h"

namespace {

bool isBlank(char c) { return c == ' '; }

}  // namespace

std::string CFormatter::format(const std::string& text, const std::string& prefix, unsigned width) const {
    if (width == 0) return prefix + text;
    const std::string indent(prefix.size(), ' ');
    const auto atLineBoundary = [width](const std::string& line) { return line.size() % width == 0; };
    std::string result;
    std::string line = prefix;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            result += line + "\n";
            line = indent;
            continue;
        }
        if (i != 0 && !line.empty() && atLineBoundary(line)) {
            if (!isBlank(text[i]) && !isBlank(text[i - 1])) {
                const std::string word = getWord(text, static_cast<unsigned>(i));
                if (word.size() + indent.size() > width) {
                    // Longer than any line: cut it here.
                    result += line + "\n";
                    line = indent;
                } else {
                    // Take the placed part of the word and the blank before it off this line.
                    for (std::string::size_type j = i; j != 0 && !isBlank(text[j]) && !line.empty(); --j) {
                        // At width 8, "E: " before "ab cdefg" has filled up as "E: ab cd"; three
                        // erasures leave "E: ab", and "cdefg" starts the next line behind three
                        // blanks.
                        line.erase(line.size() - 1);
                    }
                    result += line + "\n";
                    line = indent + word;
                    // The word is already placed whole, so the scan resumes at the blank after it;
                    // without one the text is finished.
                    i = text.find(' ', i);
                    if (i == std::string::npos) break;
                }
            } else if (!isBlank(text[i]) && isBlank(text[i - 1])) {
                result += line + "\n";
                line = indent;
            }
        }
        // A blank met on a full line is dropped, so it neither trails that line nor opens the
        // next.
        if (isBlank(text[i]) && atLineBoundary(line)) continue;
        line += text[i];
    }
    return result + line;
}

std::string CFormatter::getWord(const std::string& text, unsigned index) const {
    if (index >= text.size() || isBlank(text[index])) return "";
    std::string::size_type first = index;
    while (first > 0 && !isBlank(text[first - 1])) --first;
    std::string::size_type last = index;
    while (last < text.size() && !isBlank(text[last])) ++last;
    return text.substr(first, last - first);
}

std::string warningText(const std::string& text) { return "\n" + CFormatter().format(text, "Warning: ", 79) + "\n\n"; }
