// The status form of the show command: one line per physical drive, logical drive or array and a
// short block per controller, read from the devices' attributes; it never changes a device.
#pragma once

#include <ostream>

#include "cli/base/cliprinter.h"
#include "cli/model/cmfacade.h"
#include "core/deviceoperation.h"

class CStatusOp {
public:
    // The stream is not owned and must outlive the functor.
    explicit CStatusOp(std::ostream* out);

    // Prints the device's status; never hands out an operation, so the answer is always false.
    bool getDeviceOp(const DevicePtr& device, Common::shared_ptr<Core::DeviceOperation>& operation);
    void operator()(const DevicePtr& device);

    void ShowPhysicalDriveStatus(const DevicePtr& drive);
    void ShowLogicalDriveStatus(const DevicePtr& logicalDrive);
    void ShowArrayStatus(const DevicePtr& array);
    void ShowControllerStatus(const DevicePtr& controller);

    bool isInvariant() const { return true; }

private:
    CLIPrinter m_printer;
};
