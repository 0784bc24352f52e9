// The seam between the program entry and the shell: the entry reads, rewrites and hands over each
// command line; the shell runs it.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

// One shell for one run: created for a one-shot command or once for a whole console run (so that
// state kept between lines lives as long as the console), destroyed before the exit status is read.
class CLineShell {
public:
    virtual ~CLineShell() = default;
    // Runs one rewritten command line; faults are reported through CError.
    virtual void ExecuteCommandLine(const std::string& line) = 0;
};

// What the program entry needs of the layers above it.
struct CProgramParts {
    // Builds the device tree and discovers the controllers (console runs, before the lock).
    std::function<void()> discoverDevices;
    // Creates the shell bound to the output stream.
    std::function<std::unique_ptr<CLineShell>(std::ostream*)> createShell;
    // Drops the device tree before the program ends (none to drop when empty).
    std::function<void()> releaseDevices;
};
