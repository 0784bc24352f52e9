/*
 * Keeps a target between console lines and rewrites each line before it is executed. A line passes
 * through the set, clear and show handlers first; if one of them takes it, an empty string comes
 * back, otherwise the stored target may be put in front. A new target is tried out on the filter
 * and stored only if it selects a device, and unlockTarget must run before the stored target is
 * replaced or forgotten.
 */
#include "cli/targets/implicittarget.h"

#include <vector>

#include "cli/words/clihelpers.h"
#include "cli/words/cliwordsnames.h"

namespace {

const char kSetTarget[] = "set target ";

// The line with every double-quoted value blanked out, so that a free-text value that happens
// to read "show target" is not taken for the command.
std::string outsideQuotes(const std::string& line) {
    // Blanks replace characters one for one and the quotes stay, so name="show target" no longer
    // holds the words. A quote left open blanks the rest of the line.
    std::string unquoted = line;
    bool quoted = false;
    for (char& c : unquoted) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            c = ' ';
    }
    return unquoted;
}

bool holds(const std::string& line, const char* words) { return outsideQuotes(line).find(words) != std::string::npos; }

}  // namespace

CImplicitTarget::CImplicitTarget(std::ostream* out) : m_filter(out), m_printer(out) {}

CImplicitTarget::CImplicitTarget(std::ostream* out, TargetFilter::DeviceModel model)
    : m_filter(out, model), m_printer(out) {}

CImplicitTarget::~CImplicitTarget() { unlockTarget(); }

std::string CImplicitTarget::processCmdLn(std::string line) {
    const bool set = setTarget(line);
    const bool cleared = clearTarget(line);
    const bool shown = showTarget(line);
    if (set || cleared || shown) return std::string();
    // With "controller slot=1" stored, "show status" becomes "controller slot=1 show status".
    if (isTargetMissing(line)) return m_target + " " + line;
    return line;
}

bool CImplicitTarget::setTarget(const std::string& line) {
    // sizeof counts the terminating null, hence the minus one: 11 characters are compared, and the
    // target starts at index 11.
    if (line.compare(0, sizeof kSetTarget - 1, kSetTarget) != 0) return false;
    unlockTarget();
    const std::string target = line.substr(sizeof kSetTarget - 1);
    const std::vector<DevicePtr> none;
    m_filter.input(target, none.begin(), none.end(), true, true);
    std::vector<DevicePtr> selected;
    m_filter.output(&selected);
    // An empty selection leaves m_target as it was, so a mistyped target does not lose the earlier
    // one.
    if (!selected.empty()) {
        m_printer.print_ln("\n   \"" + target + "\"\n");
        m_target = target;
    } else if (!m_target.empty()) {
        m_printer.print_ln("   The target was not changed. Current target: \"" + m_target + "\"\n");
    } else {
        m_printer.print_ln("   The target was not set.\n");
    }
    return true;
}

bool CImplicitTarget::clearTarget(const std::string& line) {
    if (!holds(line, "clear target")) return false;
    unlockTarget();
    m_target.clear();
    m_printer.print_ln("\n   Target Cleared.\n");
    return true;
}

bool CImplicitTarget::showTarget(const std::string& line) {
    // A bare "target" must be the whole line, while "show target" may stand anywhere outside
    // quotes.
    if (!holds(line, "show target") && line != CliWord::target) return false;
    m_printer.print_ln(m_target.empty() ? std::string("\n   Target not set.\n") : "\n   " + m_target + "\n");
    return true;
}

bool CImplicitTarget::isTargetMissing(const std::string& line) const {
    const std::vector<std::string> words = CLI_HELPERS::cli_split(line, false, ' ');
    if (words.empty() || CLI_HELPERS::isCommand(words.front())) return true;
    return words.front() != CliWord::controller;
}

void CImplicitTarget::unlockTarget() {
    if (m_target.empty()) return;
    m_filter.LockSelectedControllers();
    m_filter.UnlockSelectedControllers();
}
