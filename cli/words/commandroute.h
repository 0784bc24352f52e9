// Where the shell sends a command line before anything else: help, version, or the parser.
#pragma once

#include <string>

#include "cli/base/cliprinter.h"

enum EnLineRoute { LINE_HELP, LINE_VERSION, LINE_COMMAND };

// Help for every line that begins with "help" or "smarthelp", version for exactly "version".
EnLineRoute routeOf(const std::string& line);
// The version lines of the version command, between two empty lines.
void printVersionInfo(CLIPrinter& printer);
