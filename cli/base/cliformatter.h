// Word wrap of a text behind a first-line prefix, with continuation lines indented to it.
#pragma once

#include <string>

class CFormatter {
public:
    // Lines of at most width characters joined by "\n", no newline after the last. A word that
    // does not fit on a line moves to the next; one longer than a line is cut.
    std::string format(const std::string& text, const std::string& prefix, unsigned width) const;
    // The run of characters other than blanks around the position.
    std::string getWord(const std::string& text, unsigned index) const;
    bool isInvariant() const { return true; }
};

// A warning as the shell prints it: a line break, the text wrapped at 79 columns behind
// "Warning: ", two line breaks.
std::string warningText(const std::string& text);
