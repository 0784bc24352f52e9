#include "cli/program/programentry.h"

#include <iostream>
#include <unistd.h>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/base/cliprinter.h"
#include "cli/program/console.h"
#include "cli/program/instancelock.h"
#include "cli/program/standard_output.h"
#include "common/osfunctions.h"

namespace {

using Common::Synchronization::Mutex;

int runOneShot(int argc, char** argv, bool busy, const std::string& unreachable, const CProgramParts& parts) {
    const std::string line = oneShotLine(argc, argv);
    // A line that only reads runs even while another instance holds the lock.
    if (CLI_HELPERS::isReadOperation(line) || OverrideMutextPrompt(busy, unreachable)) {
        std::unique_ptr<CLineShell> shell = parts.createShell(&std::cout);
        shell->ExecuteCommandLine(line);
    }
    return CError::errorCode();
}

int runInteractive(bool busy, const std::string& unreachable, const CProgramParts& parts, CLIPrinter& printer) {
    if (!OverrideMutextPrompt(busy, unreachable)) return CError::errorCode();
    std::unique_ptr<CLineShell> shell = parts.createShell(&std::cout);
    printer.print_ln("Done.");
    printer.print_ln("Type \"help\" for a list of supported commands.");
    printer.print_ln("Type \"exit\" to close the console.\n");
    runConsole(*shell, std::cin, printer, std::cout);
    shell.reset();
    return CError::errorCode();
}

// Exit 0 says that everything reported was also shown: a run whose output could not be written
// whole fails, with the system's reason where it can still be read.
int withOutputShown(int status) {
    const std::string failure = standardOutputFailure();
    if (failure.empty()) return status;
    std::cerr << "kdxcli: standard output could not be written: " << failure << std::endl;
    return 1;
}

}  // namespace

bool isAdmin() {
    if (OSFunctions::IsAdmin()) return true;
    CError::log("You need to have administrator rights to continue.", "", 1);
    return false;
}

bool OverrideMutextPrompt(bool busy, const std::string& unreachable) {
    if (!busy) return true;
    if (!unreachable.empty()) {
        CError::log(unreachable, "", 1);
        return false;
    }
    std::cout << "\n" << std::flush;
    CError::log(
        "Another instance of KDX is already running (possibly a service). Please terminate the KDX application "
        "before running the KDX CLI. Press ENTER to exit.",
        "", 1);
    // Where the question reaches no one at a terminal, waiting for its answer would hang the run.
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        std::string ignored;
        readConsoleLine(std::cin, ignored);
    }
    return false;
}

std::string oneShotLine(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(CLI_HELPERS::addQuotes(argv[i]));
    return CLI_HELPERS::ReplaceSynonyms(CLI_HELPERS::fuse(arguments.begin(), arguments.end(), " "));
}

int RunProgram(int argc, char** argv, const CProgramParts& parts) {
    watchStandardOutput();
    CLIPrinter printer(&std::cout);
    const bool interactive = argc < 2;
    if (interactive) {
        printer.print_ln("QV Kadex CLI " + CLI_HELPERS::VersionString());
        printer.print("Detecting Controllers...");
        parts.discoverDevices();
    }
    const std::string unreachable = captureInstanceLock();
    const bool busy = instanceMutex().eMutexState() == Mutex::MUTEX_BUSY;
    // Without rights nothing runs; the lock, if taken, goes back with the mutex at program end.
    if (!isAdmin()) {
        if (parts.releaseDevices) parts.releaseDevices();
        return withOutputShown(CError::errorCode());
    }
    installSignalHandlers();
    int status = interactive ? runInteractive(busy, unreachable, parts, printer)
                             : runOneShot(argc, argv, busy, unreachable, parts);
    if (parts.releaseDevices) parts.releaseDevices();
    status = withOutputShown(status);
    if (!busy) cleanup(status);
    return status;
}
