// The create command: one logical drive, on a new array of physical drives (controller target)
// or on an existing array (array target). The shell rescans the whole tree afterwards.
#include "cli/base/clierror.h"
#include "cli/words/clirangeexpander.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/createop.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "common/compoundlist.h"
#include "text/keys.h"

#include <cctype>

namespace {

// The three keywords pass by comparison; other text goes to the digit test, so "max" is accepted
// as a word and "500" as a number, read as MB. An absent size arrives as the default keyword and
// passes too.
bool isSizeSyntax(const std::string& size) {
    return size == CliWord::query || size == CliWord::defaultValue || size == CliWord::max ||
           Common::isCharacterType(isdigit, size);
}

}  // namespace

// The type pair must come first: "type=logicaldrive size=500" is accepted, while the same two
// words in reverse order are refused. It is popped before CreateLogicalDrive runs, because the
// leftover check there would otherwise still find it in m_params.
void StorageCLI::ExecuteCreateCommand() {
    if (!m_params.empty() && m_params.front().first == CliWord::type &&
        m_params.front().second == CliWord::logicaldrive) {
        m_params.pop_front();
        CreateLogicalDrive();
        return;
    }
    CTargetRun::fail("Expecting \"type=logicaldrive\"");
}

void StorageCLI::CreateLogicalDrive() {
    bool stop = false;
    // Each popValue takes its word out of m_params, so whatever remains afterwards is what the
    // leftover check sees. Absent settings become the default keyword and are handed on as such,
    // but drives and drivetype fall back to an empty string, which the array check below reads as
    // "not given".
    const std::string raid = CLI_HELPERS::popValue(m_params, CliWord::raid, CliWord::defaultValue);
    const std::string parityGroups =
        CLI_HELPERS::popValue(m_params, CliWord::numberparitygroups, CliWord::defaultValue);
    const std::string stripeSize = CLI_HELPERS::popValue(m_params, CliWord::stripesize, CliWord::defaultValue);
    const std::string sectors = CLI_HELPERS::popValue(m_params, CliWord::sectors, CliWord::defaultValue);
    const std::string size = CLI_HELPERS::popValue(m_params, CliWord::size, CliWord::defaultValue);
    const std::string accelerator = CLI_HELPERS::popValue(m_params, CliWord::arrayaccelerator, CliWord::defaultValue);
    std::string drives = CLI_HELPERS::popValue(m_params, CliWord::drives, "");
    const std::string driveType = CLI_HELPERS::popValue(m_params, CliWord::drivetype, "");

    // A drive list that can't be expanded has already been reported through the callback, so the
    // command ends here before any other check adds a second message.
    drives = CRangeExpander::expandDriveNumbers(drives, CTargetRun::fail);
    if (!CError::isOK()) return;

    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    // From here each check runs only while stop is false, so the first refusal is the only one of
    // them reported. Only the first target is examined, and it is also the only one the create
    // operation is applied to.
    if (!stop && !CMFacade::isTargetType(m_targets.front(), ATTR_VALUE_TYPE_ARRAY_CONTROLLER) &&
        !CMFacade::isTargetType(m_targets.front(), ATTR_VALUE_TYPE_ARRAY)) {
        CTargetRun::fail("The specified target must either be a controller or an array.");
        stop = true;
    }
    if (!stop && !isSizeSyntax(size)) {
        CTargetRun::fail("Syntax error at \"" + size + "\", expecting numeric characters (implied size is MB).");
        stop = true;
    }
    if (!stop && CMFacade::isTargetType(m_targets.front(), ATTR_VALUE_TYPE_ARRAY) &&
        (!drives.empty() || !driveType.empty())) {
        CTargetRun::fail(
            "If you target an array when creating a logical drive, you cannot specify any physical drive "
            "parameters. This is because the logical drive will be created using the physical drives "
            "contained in the array.");
        stop = true;
    }
    if (stop) return;

    CCreateOp create(raid, parityGroups, stripeSize, sectors, size, accelerator, drives, "", driveType, m_out);
    create(m_targets.front());
}
