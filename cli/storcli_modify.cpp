// The modify command: the first parameter picks one group of keywords, and only that group runs.
// Groups hand one operation to ProcessOp or call their own handlers on the targets.
#include <string>
#include <vector>

#include "cli/clierror.h"
#include "cli/storcli.h"
#include "text/keys.h"

namespace {

// The parent is tested for before it is fetched, so a controller at the top of the tree simply
// answers false.
bool isControllerOfStorageSystem(const DevicePtr& device) {
    return CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) && device->hasParent() &&
           CMFacade::isTargetType(device->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM);
}

}  // namespace

// Dispatches on the front parameter alone and leaves it in m_params for the group to read. The
// order typed therefore matters: "modify raid=5 size=100" runs ModifyMigration, while "modify
// size=100 raid=5" runs ModifyExtension.
void StorageCLI::ExecuteModifyCommand() {
    if (m_params.empty()) {
        CError::log("Expecting \"<target> modify [param[=value]]\"", "", 1);
        return;
    }
    typedef void (StorageCLI::*Group)();
    // Several keywords may open the same group, as mask and unmask do. A keyword listed in two
    // rows would reach the earlier one, since the search stops at the first match.
    struct Row {
        std::vector<std::string> firstParameters;
        Group group;
    };
    // The keyword table in the order it is searched.
    static const std::vector<Row> rows = {
        {{"drives"}, &StorageCLI::ModifyArrayDrives},
        {{"rebuildpriority"}, &StorageCLI::ModifyRebuildPriority},
        {{"elevatorsort"}, &StorageCLI::ModifyElevatorSort},
        {{"degradedperformanceoptimization"}, &StorageCLI::ModifyDegradedPerformanceOptimization},
        {{"inconsistencyrepairpolicy"}, &StorageCLI::ModifyInconsistencyRepairPolicy},
        {{"mnpdelay"}, &StorageCLI::ModifyMNPDelay},
        {{"queuedepth"}, &StorageCLI::ModifyQueueDepth},
        {{"postprompttimeout"}, &StorageCLI::ModifyPostPromptTimeout},
        {{"configurationmode"}, &StorageCLI::ModifyConfigurationMode},
        {{"expandpriority"}, &StorageCLI::ModifyExpandPriority},
        {{"surfacescanpriority", "surfacescandelay", "surfacescanschedule"}, &StorageCLI::ModifySurfaceScan},
        {{"failpd"}, &StorageCLI::ModifyFailPhysicalDrive},
        {{"cacheratio"}, &StorageCLI::ModifyCacheRatio},
        {{"spares"}, &StorageCLI::ModifyArraySpares},
        {{"led"}, &StorageCLI::ModifyLed},
        {{"logicaldrivelabel"}, &StorageCLI::ModifyLogicalDriveLabel},
        {{"drivewritecache"}, &StorageCLI::ModifyDriveWriteCache},
        {{"redundantcontroller"}, &StorageCLI::ModifyRedundantController},
        {{"number"}, &StorageCLI::ModifyRenumber},
        {{"raid", "numberparitygroups", "stripesize"}, &StorageCLI::ModifyMigration},
        {{"size"}, &StorageCLI::ModifyExtension},
        {{"ssp"}, &StorageCLI::ModifySSPState},
        {{"mask", "unmask"}, &StorageCLI::ModifyAccessLists},
        {{"chassisslot"}, &StorageCLI::ModifyPreferredSlot},
        {{"preferredpathmode"}, &StorageCLI::ModifyPreferredPathMode},
        {{"chassisname"}, &StorageCLI::ModifyChassisName},
        {{"adapterid", "connectionname", "hostmode"}, &StorageCLI::ModifyHostModeOrConnectionName},
        {{"arrayaccelerator"}, &StorageCLI::ModifyArrayAccelerator},
        {{"stoperase"}, &StorageCLI::ModifyStopErase},
        {{"enableeraseddrive"}, &StorageCLI::ModifyEnableErasedDrive},
        {{"erase"}, &StorageCLI::ModifyErase},
        {{"reenable"}, &StorageCLI::ModifyReenable},
    };
    const std::string first = m_params.front().first;
    for (const Row& row : rows) {
        for (const std::string& keyword : row.firstParameters) {
            // The comparison is exact, so case counts and no abbreviation is accepted at this
            // point.
            if (keyword != first) continue;
            (this->*row.group)();
            return;
        }
    }
}

// Runs one named operation on the targets in turn, with the pairs checked separately for each
// device that receives it.
void StorageCLI::ProcessOp(const std::string& operationName, CNameValueList pairs) {
    for (const DevicePtr& target : m_targets) {
        // An error from one target stops the ones after it, but changes already made to earlier
        // targets stay.
        if (!CError::isOK()) return;
        // Disabling the other controller has to be performed on the controller named. Other
        // operations aimed at a controller inside a storage system go to that system instead,
        // while a target such as an array is used as it is.
        const bool onItself = operationName == OPERATION_WRITE_DISABLE_OTHER_CONTROLLER;
        const DevicePtr device = !onItself && isControllerOfStorageSystem(target) ? target->pParent() : target;
        // Each target starts from the values as typed: the facade rewrites them in place.
        CNameValueList checked = pairs;
        // A refused target is skipped, not fatal in itself: the loop goes on unless the error code
        // was set, which the test at its top finds out.
        if (!CMFacade::processParams(device, operationName, checked)) continue;
        PerformWithPairs(device, operationName, checked);
    }
}

// The device must offer the operation, because the pointer is used at once. The pairs are expected
// to have been through processParams already.
void StorageCLI::PerformWithPairs(const DevicePtr& device, const std::string& operationName,
                                  const CNameValueList& checked) {
    const OperationPtr operation = device->getOperation(operationName.c_str());
    // The operation may still hold arguments from an earlier use, and they would be sent along
    // with the new ones.
    operation->ClearArgumentList();
    for (const auto& pair : checked) {
        // A value of "default" is expressed by leaving the argument out. Given one pair set to
        // "default" and another set to "5", the second alone is sent; if all are "default", the
        // operation still runs, with no arguments.
        if (pair.second == "default") continue;
        operation->SetArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::ACTION_SET, Core::Attribute(pair.first.c_str(), pair.second.c_str())));
    }
    // The result is handed on whether it succeeded or not, and nothing is returned, so ProcessOp
    // learns of a failure only through the error code.
    CMFacade::opErrMsg(device->perform(operation));
}
