// The console's stored target: "set target" stores a target that selects devices, "clear target"
// forgets it, "show target" (or "target" alone) prints it, and every other line whose target does
// not begin with "controller" runs with the stored target in front of it.
#pragma once

#include <ostream>
#include <string>

#include "cli/base/cliprinter.h"
#include "cli/targets/targetfilter.h"

class CImplicitTarget {
public:
    explicit CImplicitTarget(std::ostream* out);
    CImplicitTarget(std::ostream* out, TargetFilter::DeviceModel model);
    // Releases the locks held for the stored target.
    virtual ~CImplicitTarget();

    // The line to execute, empty when the line was a target command handled here.
    std::string processCmdLn(std::string line);
    bool setTarget(const std::string& line);
    bool clearTarget(const std::string& line);
    bool showTarget(const std::string& line);
    // True when the line's target words do not begin with "controller".
    bool isTargetMissing(const std::string& line) const;
    void unlockTarget();
    bool isInvariant() const { return true; }

private:
    TargetFilter m_filter;
    CLIPrinter m_printer;
    std::string m_target;
};
