#include "cli/performop.h"

CPerformOp::CPerformOp(std::ostream* out) : m_basePrinter(out) {}

CPerformOp::~CPerformOp() {}

bool CPerformOp::getDeviceOp(DevicePtr, OperationPtr&) { return true; }

void CPerformOp::operator()(DevicePtr device) {
    OperationPtr operation;
    if (!getDeviceOp(device, operation)) return;
    // Nothing chosen is nothing to perform: a device must never be handed an empty operation.
    if (!operation.get() || !device.get()) return;
    CMFacade::opErrMsg(device->perform(operation));
}
