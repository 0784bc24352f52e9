#include "cli/commands/deleteop.h"

#include "cli/base/clierror.h"
#include "cli/report/completion_report.h"
#include "cli/report/target_run.h"
#include "cli/targets/writinglinereenumeratepredicate.h"
#include "modules/qrmcommon.h"
#include "text/keys.h"

CDeleteOp::CDeleteOp(std::ostream* out) : CPerformOp(out) {}

// The logical drives a failed delete had already deleted: gone, whatever failed after them.
CChanges CDeleteOp::completedBeforeFailure(const Core::OperationReturn& result) const {
    CChanges changes;
    changes.deleted = CCompletionReport::shownNumbers(result);
    return changes;
}

namespace {

// Clears the device's configuration, reported as a deletion.
void clearConfiguration(const DevicePtr& device) {
    const OperationPtr operation = device->getOperation(OPERATION_WRITE_CLEAR_CONFIGURATION);
    operation->ClearArgumentList();
    // A clearing that stops part-way has deleted some of the logical drives: the report reads
    // the controller again and names them.
    const CCompletionReport report(device);
    if (!CTargetRun::ended(device->perform(operation), report)) return;
    // The cleared arrays and logical drives leave the tree.
    QRMCommon::Reread(device, WritingLineReenumeratePredicate());
}

// Why a device that offers no deletion cannot be deleted.
void logCannotDelete(const DevicePtr& device) {
    const std::string name = CMFacade::deviceName(device, 0);
    if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) ||
        CMFacade::isTargetType(device, ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        CTargetRun::fail(
            "Could not clear configuration. Please check your configuration for possible hardware or "
            "configuration problems. Use the \"show\" command on devices to show additional details about "
            "the configuration.");
    else if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        CTargetRun::fail("Unable to delete " + name +
                         ". Please verify that the logical drive is the last logical drive on the array and no other "
                         "operations are being performed on it.");
    else
        CTargetRun::fail("Could not delete " + name);
}

}  // namespace

bool CDeleteOp::getDeviceOp(DevicePtr device, OperationPtr& operation) {
    if (!device.get()) return false;
    // A controller of an external storage system keeps its configuration at the storage system.
    if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) && device->hasParent() &&
        CMFacade::isTargetType(device->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        device = device->pParent();
    if (device->hasOperation(OPERATION_WRITE_CLEAR_CONFIGURATION)) {
        clearConfiguration(device);
        return false;
    }
    for (const char* name : {OPERATION_WRITE_DELETE_ARRAY, OPERATION_WRITE_DELETE_LOGICAL_DRIVE}) {
        if (!device->hasOperation(name)) continue;
        operation = device->getOperation(name);
        operation->ClearArgumentList();
        return true;
    }
    logCannotDelete(device);
    return false;
}
