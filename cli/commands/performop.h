// The base of the functors the shell applies to each selected device: the concrete functor
// chooses the operation (or does its work itself), the base performs it and reports a failure.
#pragma once

#include <ostream>
#include <string>

#include "cli/base/cliprinter.h"
#include "cli/model/cmfacade.h"
#include "cli/report/completion_line.h"

class CPerformOp {
public:
    // The stream is not owned and must outlive the functor and its copies.
    explicit CPerformOp(std::ostream* out);
    CPerformOp(const CPerformOp& other) = default;
    CPerformOp& operator=(const CPerformOp& other) = default;
    virtual ~CPerformOp();

    // True with the operation to perform stored in operation, or false when there is nothing
    // (more) to perform on the device.
    virtual bool getDeviceOp(DevicePtr device, OperationPtr& operation);
    // The work for one device; a failed operation is reported and the caller goes on.
    void operator()(DevicePtr device);
    // What a failed operation had completed, told below its error; nothing by default.
    virtual CChanges completedBeforeFailure(const Core::OperationReturn& result) const;
    bool isInvariant() const { return true; }

protected:
    CLIPrinter m_basePrinter;
};
