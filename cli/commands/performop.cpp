#include "cli/commands/performop.h"

#include "cli/report/target_run.h"

CPerformOp::CPerformOp(std::ostream* out) : m_basePrinter(out) {}

CPerformOp::~CPerformOp() {}

bool CPerformOp::getDeviceOp(DevicePtr, OperationPtr&) { return true; }

CChanges CPerformOp::completedBeforeFailure(const Core::OperationReturn&) const { return CChanges(); }

void CPerformOp::operator()(DevicePtr device) {
    OperationPtr operation;
    if (!getDeviceOp(device, operation)) return;
    // Nothing chosen is nothing to perform: a device must never be handed an empty operation.
    if (!operation.get() || !device.get()) return;
    const Core::OperationReturn result = device->perform(operation);
    CTargetRun::ended(result, result ? CChanges() : completedBeforeFailure(result));
}
