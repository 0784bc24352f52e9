/*
 * Sorts a line into help, version or ordinary command by exact, case-sensitive comparison, and
 * prints the version block.
 */
#include "cli/words/commandroute.h"

#include "cli/words/clihelpers.h"
#include "cli/words/cliwordsnames.h"
#include "core/kelmmod.h"

namespace {

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

}  // namespace

EnLineRoute routeOf(const std::string& line) {
    // Help is matched by prefix, so words may follow it; version must be the entire line, and
    // "version x" is routed as a command.
    if (startsWith(line, CliWord::help) || startsWith(line, CliWord::smarthelp)) return LINE_HELP;
    if (line == CliWord::version) return LINE_VERSION;
    return LINE_COMMAND;
}

void printVersionInfo(CLIPrinter& printer) {
    printer.print_ln("");
    printer.print_ln("   KDX CLI Version: " + CLI_HELPERS::VersionString());
    printer.print_ln("   KelmAPI Version: " + std::to_string(Interface::KELMMod::VersionMajor()) + "." +
                     std::to_string(Interface::KELMMod::VersionMinor()) + "-" +
                     std::to_string(Interface::KELMMod::VersionBuild()));
    printer.print_ln("");
}
