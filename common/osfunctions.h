// OS functions: the administrator check, sleep, system message texts and the log-file directory filter.
#pragma once

#include <dirent.h>
#include <string>

namespace OSFunctions {

// True exactly when the effective user id is the administrator's (0).
bool IsAdmin();
// Sleeps for the milliseconds given; the microsecond count wraps above
// 4,294,967 ms, and a signal ends it early.
void Sleep(const unsigned int& milliseconds);
// No system message texts are kept: always empty.
std::string systemMessageFor(unsigned int code);

}  // namespace OSFunctions

// Directory-scan filter: 1 for the entry that names the module's log file,
// 0 for every other entry.
int ifMatch(const dirent* entry);
