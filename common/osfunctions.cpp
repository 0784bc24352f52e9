/*
 * Wraps a few system calls and matches directory entries against one log file name.
 */
#include "common/osfunctions.h"

#include <regex.h>
#include <unistd.h>

namespace {

regex_t g_regx;

// Compiled once, on the first filter call.
const regex_t& logFilePattern() {
    // The anchors and escaped dots let only the exact name application.exe.log match; regexec
    // below asks for no match positions, as REG_NOSUB requires.
    static const bool compiled = regcomp(&g_regx, "^application\\.exe\\.log$", REG_NOSUB) == 0;
    (void)compiled;
    return g_regx;
}

}  // namespace

namespace OSFunctions {

bool IsAdmin() { return geteuid() == 0; }

void Sleep(const unsigned int& milliseconds) { usleep(milliseconds * 1000u); }

std::string systemMessageFor(unsigned int) { return std::string(); }

}  // namespace OSFunctions

int ifMatch(const dirent* entry) { return regexec(&logFilePattern(), entry->d_name, 0, nullptr, 0) == 0 ? 1 : 0; }
