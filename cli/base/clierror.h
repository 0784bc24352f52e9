// Error reports in the shell's layout, and the one process-wide error code that becomes the
// exit status of a one-shot run.
#pragma once

#include <string>

class CError {
public:
    // A blank line, "Error: " with the message wrapped at 79 columns, then the detail or an
    // empty line, all on standard output; the error code becomes code.
    static void log(const std::string& message, const std::string& detail, int code);
    // Where a check below the commands reports a fault, at code 1: plainly (`report`), or through
    // the command's run, which adds what was done before it. Every such check is told which: one
    // left to report plainly inside a run would lose what was done.
    typedef void (*Report)(const std::string& message, const std::string& detail);
    static void report(const std::string& message, const std::string& detail);
    static int errorCode();
    static void reset();
    // Sets the code without a report, for a failure already explained on the console.
    static void setErrorCode(int code);
    static bool isOK();

private:
    static int m_nErrorCode;
};
