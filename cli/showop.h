// The show functor: picks the display of each device's kind and composes the listings from
// labelled lines; one functor lives for one show pass and carries its titles from device to device.
#pragma once

#include <ostream>
#include <string>

#include "cli/cliprinter.h"
#include "cli/cmfacade.h"
#include "core/deviceoperation.h"

extern const std::string CLI_COMMA;
extern const std::string CLI_NULL;
extern const std::string CLI_COLON;

class CShowOp {
public:
    // The stream is not owned and must outlive the functor.
    CShowOp(bool detail, std::ostream* out, bool ssp, bool config);

    // Prints the device; never hands out an operation, so the answer is always false.
    bool getDeviceOp(const DevicePtr& device, Common::shared_ptr<Core::DeviceOperation>& operation);
    void operator()(const DevicePtr& device);

    // One labelled value per item of the device's display value; nothing when that is empty.
    void Show(const DevicePtr& device, const std::string& name, const std::string& label, const std::string& suffix,
              unsigned indent, unsigned width);
    // The heading of a run of devices under one controller: the title once, then empty.
    std::string controllerTitle(const std::string& title, const DevicePtr& device);

    void ShowController(const DevicePtr& device);

    bool isInvariant() const { return true; }

private:
    void showControllerDetail(const DevicePtr& device);
    void showControllerSummary(const DevicePtr& device);

    CLIPrinter m_printer;
    // The same stream, for the stand-in listings of the kinds not yet displayed.
    std::ostream* m_out;
    std::string m_lastControllerTitle;
    bool m_detail;
    bool m_config;
    bool m_ssp;
};
