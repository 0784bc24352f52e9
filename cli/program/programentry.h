// The entry of kdxcli: banner and discovery, the single-instance lock, the administrator check,
// the one-shot run of the command-line arguments or the interactive console, and the exit status.
#pragma once

#include <string>

#include "cli/commands/lineshell.h"

// Runs the program. Returns the exit status when the lock was held elsewhere or the
// administrator check failed; otherwise ends the process through cleanup with it.
int RunProgram(int argc, char** argv, const CProgramParts& parts);

// False, with a report, when the process lacks administrator rights.
bool isAdmin();
// True when the lock is not busy; otherwise reports that another instance runs, waits for one line
// of input when standard input and output are both terminals, and answers false. A lock that
// could not be reached is told by its report, unreachable, instead, without waiting for input.
bool OverrideMutextPrompt(bool busy, const std::string& unreachable = std::string());
// The arguments as one rewritten command line: free-text values quoted, joined with blanks.
std::string oneShotLine(int argc, char** argv);
