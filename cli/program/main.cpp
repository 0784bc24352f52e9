// kdxcli: one command from the command line, or the console without arguments.
#include <memory>

#include "cli/program/programentry.h"
#include "cli/commands/storcli.h"
#include "modules/cqrmmodroot.h"

int main(int argc, char** argv) {
    CProgramParts parts;
    parts.discoverDevices = [] { CQRMModRoot::pModRoot(false); };
    parts.createShell = [](std::ostream* out) -> std::unique_ptr<CLineShell> {
        return std::unique_ptr<CLineShell>(new StorageCLI(out));
    };
    parts.releaseDevices = [] { CQRMModRoot::Release(); };
    return RunProgram(argc, argv, parts);
}
