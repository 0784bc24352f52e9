/*
 * Carries one typed line from routing to its executor. The raw line is classed as help, version or
 * command; a command line then passes through the stored implicit target, is parsed into words and
 * looked up in the command table. Rows flagged as needing no targets run directly, while the
 * others go through target resolution, locking, execution, optional rescan and unlocking. The
 * steps share member state, so the line, words, parameters and targets must be set before an
 * executor reads them.
 */
#include "cli/commands/storcli.h"

#include "cli/base/clierror.h"
#include "cli/words/clihelp.h"
#include "cli/words/cliwordsnames.h"
#include "cli/words/commandroute.h"
#include "cli/words/smarthelp.h"
#include "cli/words/vocabulary.h"
#include "modules/qrmcommon.h"

// The command table, as the vocabulary writes it.
const StorageCLI::CommandRow StorageCLI::sm_commands[] = {
#define KDX_CLI_COMMAND(word, executor, flags) {CliWord::word, executor, flags},
#define KDX_CLI_SPELLED_COMMAND(constant, text, executor, flags) {CliWord::constant, executor, flags},
#include "cli/words/vocabulary.def"
};

StorageCLI::StorageCLI(std::ostream* out) : StorageCLI(out, TargetFilter::processModel()) {}

// The filter and the implicit target get the same model, so both work on one set of devices.
StorageCLI::StorageCLI(std::ostream* out, TargetFilter::DeviceModel model)
    : m_out(out), m_printer(out), m_targetFilter(out, model), m_implicitTarget(out, model) {}

StorageCLI::~StorageCLI() = default;

// Drops what the previous line left; m_implicitTarget is kept on purpose, and m_targets is cleared
// in RunCommand.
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
    for (const CommandRow& command : sm_commands) {
        // The first matching row wins, and a word without a row falls out of the loop with nothing
        // run.
        if (m_words.m_command != command.word) continue;
        // A row with this flag needs an executor, since only RunCommand tests for null.
        if ((command.flags & CLI_WITHOUT_TARGETS) != 0)
            (this->*command.executor)();
        else
            RunCommand(command);
        return;
    }
}

void StorageCLI::RunCommand(const CommandRow& command) {
    m_targets.clear();
    const std::vector<DevicePtr> none;
    const bool writes = (command.flags & CLI_WRITES) != 0;
    // Both iterators come from an empty vector, so the filter gets no devices from here, just the
    // line.
    m_targetFilter.input(m_commandLine, none.begin(), none.end(), false, writes);
    m_targetFilter.output(&m_targets);
    m_arrayWord = m_targetFilter.arrayWord();
    // A command that would change something must not end as a success when the firmware check
    // refused every controller it named.
    if (writes && m_targetFilter.refusedEverything() && CError::isOK()) CError::setErrorCode(1);

    m_params = m_words.m_params;
    if (!m_params.empty()) m_params.pop_front();

    m_targetFilter.LockSelectedControllers();
    // An error set while resolving or locking skips the executor, yet control still reaches the
    // unlock below.
    if (!m_targets.empty() && CError::errorCode() == 0 && command.executor != nullptr) {
        // Hides the flag of the same name; a count of 7 before and 8 after makes Rescan receive
        // true.
        const unsigned long writes = QRMCommon::WritesSoFar();
        (this->*command.executor)();
        // The tree is read again whether or not the command succeeded; one that sent nothing that
        // may change the hardware (refused, say) left it as this line read it, so the command
        // cache answers.
        if ((command.flags & CLI_RESCAN_AFTER) != 0) m_targetFilter.Rescan(QRMCommon::WritesSoFar() != writes);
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
    // Topics print without asking hasResponse; the no-match text is left to the remaining kind of
    // request.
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
