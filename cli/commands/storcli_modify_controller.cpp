// The modify groups of a controller (or of the storage system that holds it) that do more than
// hand one setting on: the timing values, the drives' write cache and the disabling of the
// redundant controller. Switching the drives' write cache on and disabling the partner controller
// can cost data or redundancy, so both ask first unless forced.
#include <string>

#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "text/keys.h"

namespace {

const char kDriveWriteCacheQuestion[] =
    "Without the proper safety precautions, use of write cache on physical drives could cause data loss in the "
    "event of power failure.  To ensure data is properly protected, use redundant power supplies and "
    "Uninterruptible Power Supplies. Also, if you have multiple storage enclosures, all data should be mirrored "
    "across them. Use of this feature is not recommended unless these precautions are followed. Continue? (y/n) ";

const char kDisableRedundantQuestion[] =
    "Continuing will disable the redundant controller and redundancy will no longer be enabled. After performing "
    "this task, save the configuration and monitor the controller's front panel display. Once the redundant "
    "controller has been designated as disabled, you can safely remove it from your system. Continue? (y/n) ";

}  // namespace

// Each target is handed to the handler, which reports its own errors; one target's error does
// not keep the next from being set.
void StorageCLI::ModifyWithHandler(const char* keyword, Handler handler, const char* setting) {
    bool stop = false;
    const std::string value =
        TakeCheckedValue(keyword, ATTR_VALUE_TYPE_ARRAY_CONTROLLER, CliMessage::controllerTarget, stop);
    if (stop) return;
    CTargetRun run(m_targets, TargetReadings::attributes({setting}));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        (this->*handler)(target, value);
    }
}

void StorageCLI::ModifyMNPDelay() { ModifyWithHandler(CliWord::mnpdelay, &StorageCLI::MNPDelay, ATTR_NAME_MNP_DELAY); }

void StorageCLI::ModifyPostPromptTimeout() {
    ModifyWithHandler(CliWord::postprompttimeout, &StorageCLI::PostPromptTimeout, ATTR_NAME_POST_PROMPT_TIMEOUT);
}

void StorageCLI::ModifyDriveWriteCache() {
    bool stop = false;
    const bool forced = CLI_HELPERS::popUnsettable(m_params, CliWord::forced);
    const std::string value = TakeCheckedValue(CliWord::drivewritecache, ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                               CliMessage::controllerTarget, stop);
    if (value == CliWord::enable) CParamChecks::forcedCheck(stop, forced, kDriveWriteCacheQuestion);
    if (!stop)
        ProcessOp(OPERATION_WRITE_SET_DRIVE_WRITE_CACHE, {{ATTR_NAME_DRIVE_WRITE_CACHE, value}},
                  TargetReadings::attributes({ATTR_NAME_DRIVE_WRITE_CACHE}));
}

void StorageCLI::ModifyRedundantController() {
    bool stop = false;
    const bool forced = CLI_HELPERS::popUnsettable(m_params, CliWord::forced);
    const std::string value = TakeCheckedValue(CliWord::redundantcontroller, ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                               CliMessage::controllerTarget, stop);
    CParamChecks::valueCheck(stop, value, CliWord::disable, "", "", "");
    CParamChecks::forcedCheck(stop, forced, kDisableRedundantQuestion);
    // A partner disabled shows in the redundancy the box reports.
    if (!stop)
        ProcessOp(OPERATION_WRITE_DISABLE_OTHER_CONTROLLER, {},
                  TargetReadings::attributes({ATTR_NAME_REDUNDANCY_STATUS}));
}
