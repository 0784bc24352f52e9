#include "cli/program/console.h"

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/words/cliwordsnames.h"

namespace {

const std::streamsize kLineBufferSize = 1024;

bool endsConsole(const std::string& line) { return line == CliWord::exit || line == CliWord::quit; }

}  // namespace

bool readConsoleLine(std::istream& in, std::string& line) {
    char buffer[kLineBufferSize] = {};
    in.getline(buffer, kLineBufferSize);
    if (in.fail()) return false;
    line = buffer;
    return true;
}

void runConsole(CLineShell& shell, std::istream& in, CLIPrinter& printer, const std::ios& out) {
    std::string line;
    while (!endsConsole(line)) {
        CError::reset();
        printer.print("=> ");
        // Once output is lost nothing more is run: no prompt, answer or error of it would be seen.
        if (!out.good() || !readConsoleLine(in, line)) line = CliWord::exit;
        if (!line.empty()) line = CLI_HELPERS::ReplaceSynonyms(line);
        if (!endsConsole(line) && !line.empty()) shell.ExecuteCommandLine(line);
    }
}
