/*
 * Runs one command line at a time, routing it to the help text, the version or a command. A
 * command is split into words, its targets are resolved into m_targets, and the executor for its
 * command word runs while the selected controllers are locked. Executors take no targets or
 * parameters as arguments but read them from members, so these must be filled before the dispatch.
 * Errors travel through the shared code in CError, and one set during target resolution keeps the
 * executor from running.
 */
#include "cli/storcli.h"

#include "cli/clierror.h"
#include "cli/clihelp.h"
#include "cli/cliwordsnames.h"
#include "cli/commandroute.h"
#include "cli/smarthelp.h"

namespace {

// A keyword of the language, so not among the named words.
constexpr char kDelete[] = "delete";

}  // namespace

StorageCLI::StorageCLI(std::ostream* out) : StorageCLI(out, TargetFilter::processModel()) {}

// The stream is not owned: the printer, the target filter and the implicit target are built on it
// too, so it must outlive this object.
StorageCLI::StorageCLI(std::ostream* out, TargetFilter::DeviceModel model)
    : m_out(out), m_printer(out), m_targetFilter(out, model), m_implicitTarget(out, model) {}

StorageCLI::~StorageCLI() = default;

// The targets are not cleared here; ParseCommandLine empties them just before it resolves new
// ones.
void StorageCLI::ReInitialize() {
    m_commandLine.clear();
    m_words = CCommandWords();
    m_params.clear();
}

void StorageCLI::ExecuteCommandLine(const std::string& line) {
    ReInitialize();
    m_commandLine = line;
    switch (routeOf(line)) {
        case LINE_HELP:
            ExecuteHelpCommand();
            return;
        case LINE_VERSION:
            printVersionInfo(m_printer);
            return;
        case LINE_COMMAND:
            ParseCommandLine();
            return;
    }
}

void StorageCLI::ParseCommandLine() {
    m_commandLine = m_implicitTarget.processCmdLn(m_commandLine);
    if (m_commandLine.empty()) return;
    if (!m_words.parse(m_commandLine)) return;
    const std::string command = m_words.m_command;
    // Rescan leaves before targets are resolved, so it needs none and takes no lock here.
    if (command == CliWord::rescan) {
        ExecuteRescanCommand();
        return;
    }

    m_targets.clear();
    const std::vector<DevicePtr> none;
    const bool writes = command != CliWord::show;
    m_targetFilter.input(m_commandLine, none.begin(), none.end(), false, writes);
    m_targetFilter.output(&m_targets);
    m_arrayWord = m_targetFilter.arrayWord();
    // A command that would change something must not end as a success when the firmware check
    // refused every controller it named.
    if (writes && m_targetFilter.refusedEverything() && CError::isOK()) CError::setErrorCode(1);

    m_params = m_words.m_params;
    // Executors expect their first keyword at the front, as ExecuteModifyCommand does when it
    // picks a group. The test matters because popping an empty list is undefined.
    if (!m_params.empty()) m_params.pop_front();

    // Nothing between here and the unlock may return early, or the controllers would stay locked;
    // that is why a missing target or an error skips the dispatch instead of leaving.
    m_targetFilter.LockSelectedControllers();
    if (!m_targets.empty() && CError::errorCode() == 0) {
        // The rescan after create, add and autoconfig follows whether or not the executor reported
        // an error, and still under the lock.
        if (command == CliWord::create) {
            ExecuteCreateCommand();
            ExecuteRescanCommand();
        } else if (command == CliWord::modify) {
            ExecuteModifyCommand();
        } else if (command == kDelete) {
            ExecuteDeleteCommand();
        } else if (command == CliWord::add) {
            ExecuteAddCommand();
            ExecuteRescanCommand();
        } else if (command == CliWord::show) {
            ExecuteShowCommand();
        } else if (command == CliWord::remove) {
            ExecuteRemoveSpareCommand(false);
        } else if (command == CliWord::autoconfig) {
            ExecuteAutoConfigCommand();
            ExecuteRescanCommand();
        }
    }
    m_targetFilter.UnlockSelectedControllers();
}

void StorageCLI::ExecuteRescanCommand() { m_targetFilter.Rescan(); }

void StorageCLI::ExecuteHelpCommand() {
    const CHelpRequest request = CLIHelp::requestFor(m_commandLine);
    if (request.m_kind == CHelpRequest::HELP_GENERIC) {
        CLIHelp::ShowGenericHelpInfo(*m_out);
        return;
    }
    const CSmartHelp help(request.m_query, request.m_lead);
    if (request.m_kind == CHelpRequest::HELP_TOPIC) {
        *m_out << "\n" << help.getDescriptionSection() << "\n" << help.getExampleSection() << "\n" << std::flush;
        return;
    }
    m_printer.print_ln("");
    if (help.hasResponse()) {
        m_printer.print_ln(help.getDescriptionSection());
        m_printer.print_ln(help.getExampleSection());
    } else {
        m_printer.print_ln(CLIHelp::noMatchText(request.m_words));
    }
}
