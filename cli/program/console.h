// The interactive console: prompt, line reading and the loop that ends with "exit" or "quit".
#pragma once

#include <istream>
#include <string>

#include "cli/base/cliprinter.h"
#include "cli/commands/lineshell.h"

// Reads one line of at most 1023 characters, without its newline. False at end of input before
// any character and for a longer line, of which nothing is kept.
bool readConsoleLine(std::istream& in, std::string& line);

// Prompts and runs lines until "exit" or "quit" (after synonym rewriting), end of input, an
// over-long line or a prompt that `out`, the stream the printer writes to, could not take; the
// error code is reset before each prompt.
void runConsole(CLineShell& shell, std::istream& in, CLIPrinter& printer, const std::ios& out);
