// The delete command: logical drives, arrays or a controller's whole configuration. A set of
// logical drives that is all of an array or all of a controller becomes the deletion of that
// array or configuration; any other set of several is refused.
#include "cli/base/clierror.h"
#include "cli/base/cliformatter.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/deleteop.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "core/devicefinder.h"
#include "text/keys.h"

namespace {

bool shouldDelete() {
    return CLI_HELPERS::userResponse(
        "Deleting the specified device(s) will result in data being lost. Continue? (y/n) ");
}

std::size_t logicalDrivesBelow(const DevicePtr& device) {
    if (!device.get()) return 0;
    Core::DeviceFinder finder(device);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    return found.size();
}

std::string uniqueIdOf(const DevicePtr& device) {
    return device.get() ? attributeText(device, ATTR_NAME_UNIQUE_ID) : std::string();
}

// What a delete line deletes: the targets and their kind, and whether a wildcard named them.
struct Deletion {
    std::string kind;
    bool wildcard = false;
};

// Logical drives that are all of their controller's or of their array's (or the last of it)
// become that controller or array; any other set of several is refused.
void widenLogicalDrives(std::vector<DevicePtr>& targets, Deletion& deletion) {
    const std::size_t selected = targets.size();
    const DevicePtr array = CMFacade::array(targets.front());
    const DevicePtr owner = CMFacade::configurationHolder(targets.front());
    const std::size_t onArray = logicalDrivesBelow(array);
    const std::size_t onOwner = logicalDrivesBelow(owner);
    bool sameArray = true;
    for (const DevicePtr& target : targets)
        if (uniqueIdOf(CMFacade::array(target)) != uniqueIdOf(array)) sameArray = false;
    if (selected == onOwner) {
        targets.assign(1, owner);
        deletion = {ATTR_VALUE_TYPE_ARRAY_CONTROLLER, false};
    }
    if ((targets.size() == onArray && sameArray) || (selected == 1 && onArray == 1)) {
        targets.assign(1, array);
        deletion = {ATTR_VALUE_TYPE_ARRAY, false};
    }
    if (targets.size() > 1)
        CTargetRun::fail(
            "You must either delete the last logical drive or all logical drives in a given array or "
            "controller.");
}

// Check: an array's deletion warns of renamed letters; all controllers at once are refused.
void checkDeletion(const Deletion& deletion, CLIPrinter& printer) {
    if (deletion.kind == ATTR_VALUE_TYPE_ARRAY && !deletion.wildcard)
        printer.print(
            warningText("Deleting an array can cause other array letters to become renamed. E.g. "
                        "Deleting array A from arrays A,B,C will result in two remaining arrays A,B ... "
                        "not B,C"));
    if (CError::isOK() && deletion.kind == ATTR_VALUE_TYPE_ARRAY_CONTROLLER && deletion.wildcard)
        CTargetRun::fail("Deleting all controllers is currently not supported.");
}

}  // namespace

void StorageCLI::ExecuteDeleteCommand() {
    const bool forced = CLI_HELPERS::popUnsettable(m_params, CliWord::forced);
    Deletion deletion = {attributeText(m_targets.front(), ATTR_NAME_TYPE), CLI_HELPERS::isWildcard(m_commandLine)};
    if (deletion.kind == ATTR_VALUE_TYPE_LOGICAL_DRIVE) widenLogicalDrives(m_targets, deletion);
    checkDeletion(deletion, m_printer);
    if (!CError::isOK() || CParamChecks::isExtraneousParams(m_params, m_commandLine, m_printer)) return;
    if (!forced && !shouldDelete()) return;
    CDeleteOp deleter(m_out);
    CTargetRun run(m_targets, CCompletedTargets::kDeleted);
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        deleter(target);
    }
}
