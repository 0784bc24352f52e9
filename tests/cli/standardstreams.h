// Standard input and output of the shell redirected to strings for one test, with the shell's
// error code reset before and after.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

#include "cli/base/clierror.h"
#include "cli/base/cliformatter.h"

namespace kdxtest {

class StandardStreams {
public:
    explicit StandardStreams(const std::string& input = "") : m_in(input) {
        m_savedOut = std::cout.rdbuf(m_out.rdbuf());
        m_savedIn = std::cin.rdbuf(m_in.rdbuf());
        std::cin.clear();
        CError::reset();
    }
    ~StandardStreams() {
        std::cout.rdbuf(m_savedOut);
        std::cin.rdbuf(m_savedIn);
        std::cin.clear();
        CError::reset();
    }
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    std::string output() const { return m_out.str(); }
    // What was printed since the last call.
    std::string takeOutput() {
        std::string text = m_out.str();
        m_out.str("");
        return text;
    }

private:
    std::ostringstream m_out;
    std::istringstream m_in;
    std::streambuf* m_savedOut;
    std::streambuf* m_savedIn;
};

// The text of an error report without detail: the message wrapped behind "Error: " between empty
// lines (the wrap itself is checked against hand-made tables in printer_test.cpp).
inline std::string errorReport(const std::string& message) {
    return "\n" + CFormatter().format(message, "Error: ", 79) + "\n\n";
}

}  // namespace kdxtest
