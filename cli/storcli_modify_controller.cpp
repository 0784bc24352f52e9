// The modify groups that change a setting of a controller (or of the storage system that holds
// it): priorities, cache ratio, the advanced parameters, the timing values, the drives' write
// cache and the disabling of the redundant controller. Switching the drives' write cache on and
// disabling the partner controller can cost data or redundancy, so both ask first unless forced.
#include <string>

#include "cli/paramchecks.h"
#include "cli/storcli.h"
#include "text/keys.h"

namespace {

// Handed to targetCheck by each path in this file, directly or through ModifyOneSetting, so that a
// target of the wrong type gets the same wording whichever group was typed.
const char kControllerTarget[] = "The specified target must be a controller.";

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

// Fixes the target type and its message, and leaves the rest to ModifyOneSetting, which takes the
// value out of m_params, runs the checks and calls ProcessOp. For "queuedepth" with the value 8,
// ProcessOp receives the pair ATTR_NAME_QUEUE_DEPTH and "8". The value stays text all the way and
// is not judged here.
void StorageCLI::ModifyControllerSetting(const char* keyword, const char* operation, const char* attribute) {
    ModifyOneSetting(keyword, ATTR_VALUE_TYPE_ARRAY_CONTROLLER, kControllerTarget, operation, attribute);
}

void StorageCLI::ModifyRebuildPriority() {
    ModifyControllerSetting("rebuildpriority", OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
                            ATTR_NAME_REBUILD_PRIORITY);
}

void StorageCLI::ModifyExpandPriority() {
    ModifyControllerSetting("expandpriority", OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS, ATTR_NAME_EXPAND_PRIORITY);
}

void StorageCLI::ModifyCacheRatio() {
    ModifyControllerSetting("cacheratio", OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS, ATTR_NAME_CACHE_RATIO);
}

// This setting and the three after it go through the advanced-parameters operation, while the
// priorities and the cache ratio use the plain one. Operation and attribute are chosen as a pair,
// since ProcessOp checks the value against the choices of the operation it is given.
void StorageCLI::ModifyElevatorSort() {
    ModifyControllerSetting("elevatorsort", OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
                            ATTR_NAME_ELEVATOR_SORT);
}

void StorageCLI::ModifyDegradedPerformanceOptimization() {
    ModifyControllerSetting("degradedperformanceoptimization", OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
                            ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION);
}

void StorageCLI::ModifyInconsistencyRepairPolicy() {
    ModifyControllerSetting("inconsistencyrepairpolicy", OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
                            ATTR_NAME_INCONSISTENCY_REPAIR_POLICY);
}

void StorageCLI::ModifyQueueDepth() {
    ModifyControllerSetting("queuedepth", OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS, ATTR_NAME_QUEUE_DEPTH);
}

// Each target is handed to the handler, which reports its own errors; one target's error does
// not keep the next from being set.
void StorageCLI::ModifyWithHandler(const char* keyword, Handler handler) {
    bool stop = false;
    // The keyword is popped before extraneousCheck looks at m_params, because whatever is still
    // there counts as extraneous. A keyword without a value yields the empty default.
    const std::string value = CLI_HELPERS::popValue(m_params, keyword, "");
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_ARRAY_CONTROLLER, kControllerTarget);
    if (stop) return;
    // The value is passed on exactly as typed, even when empty, so each handler has to judge it
    // for itself. The handler is a member pointer and runs on this same object.
    for (const DevicePtr& target : m_targets) (this->*handler)(target, value);
}

void StorageCLI::ModifyMNPDelay() { ModifyWithHandler("mnpdelay", &StorageCLI::MNPDelay); }

void StorageCLI::ModifyPostPromptTimeout() { ModifyWithHandler("postprompttimeout", &StorageCLI::PostPromptTimeout); }

void StorageCLI::ModifyDriveWriteCache() {
    bool stop = false;
    const std::string value = CLI_HELPERS::popValue(m_params, "drivewritecache", "");
    // Popped whatever the value is, and before extraneousCheck, so that "forced" is accepted with
    // "disable" too and not reported as a leftover.
    const bool forced = CLI_HELPERS::popUnsettable(m_params, "forced");
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_ARRAY_CONTROLLER, kControllerTarget);
    // Only switching the cache on puts data at risk, so "disable" reaches ProcessOp without a
    // question, as does "?", which merely lists the choices.
    if (value == "enable") CParamChecks::forcedCheck(stop, forced, kDriveWriteCacheQuestion);
    if (!stop) ProcessOp(OPERATION_WRITE_SET_DRIVE_WRITE_CACHE, {{ATTR_NAME_DRIVE_WRITE_CACHE, value}});
}

void StorageCLI::ModifyRedundantController() {
    bool stop = false;
    const std::string value = CLI_HELPERS::popValue(m_params, "redundantcontroller", "");
    const bool forced = CLI_HELPERS::popUnsettable(m_params, "forced");
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_ARRAY_CONTROLLER, kControllerTarget);
    // The one place where the value is looked at: the operation below takes no attributes and can
    // only disable, so the word typed must be checked before it runs.
    CParamChecks::valueCheck(stop, value, "disable", "", "", "");
    // Asked without a condition on the value, unlike the drive write cache, since disabling is all
    // this group does. It has to come before ProcessOp, which acts on the result through stop.
    CParamChecks::forcedCheck(stop, forced, kDisableRedundantQuestion);
    if (!stop) ProcessOp(OPERATION_WRITE_DISABLE_OTHER_CONTROLLER, {});
}
