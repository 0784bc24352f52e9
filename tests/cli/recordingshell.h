// A shell for the tests of the program entry: it records each line it is given and can report an
// error for a line, as a real command would.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/commands/lineshell.h"

namespace kdxtest {

class RecordingShell : public CLineShell {
public:
    explicit RecordingShell(std::vector<std::string>* lines) : m_lines(lines) {}
    void ExecuteCommandLine(const std::string& line) override {
        m_lines->push_back(line);
        if (line.find("fail") != std::string::npos) CError::log("The command failed.", "", 1);
    }

private:
    std::vector<std::string>* m_lines;
};

}  // namespace kdxtest
