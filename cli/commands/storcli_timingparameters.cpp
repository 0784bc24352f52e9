// The handlers that set one numeric timing value of a controller: the monitor-and-performance
// delay, the power-on prompt timeout and the surface-scan idle delay. They differ only in their
// row of the table; a controller in an external storage system is set through its storage system.
#include <cstdint>
#include <string>

#include "cli/model/capabilitynodes.h"
#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "common/conversion.h"
#include "text/keys.h"

namespace {

struct TimingParameter {
    const char* operation;
    const char* argument;
    // The lowest accepted number is 0 (typed as "0" exactly) or 1.
    bool zeroAccepted;
    std::uint32_t highest;
    bool answersQuery;
    const char* badValue;
};

const TimingParameter kMnpDelay = {
    OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,         ATTR_NAME_MNP_DELAY, true, 60, true,
    "Expecting \"mnpdelay=#\" where # is between 0 and 60 minutes"};
const TimingParameter kPostPromptTimeout = {
    OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS, ATTR_NAME_POST_PROMPT_TIMEOUT, true, 255, true,
    "Expecting \"postprompttimeout=0|1..255|?\""};
const TimingParameter kSurfaceScanDelay = {OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
                                           ATTR_NAME_SURFACE_ANALYSIS_DELAY,
                                           false,
                                           30,
                                           false,
                                           "Expecting \"surfacescandelay=#\" where # is between 1 and 30 sec"};

// A number read as 0 counts only when it was typed as "0" and the parameter takes 0.
bool inRange(const TimingParameter& parameter, const std::string& value) {
    const std::uint32_t number = Conversion::toNumber<std::uint32_t>(Common::string(value.c_str()));
    if (number > parameter.highest) return false;
    return number != 0 || (parameter.zeroAccepted && value == "0");
}

void setTimingParameter(const DevicePtr& device, const std::string& value, const TimingParameter& parameter,
                        CLIPrinter& printer, bool commandLineError) {
    const bool inStorageSystem =
        device->hasParent() && CMFacade::isTargetType(device->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    const DevicePtr owner = inStorageSystem ? device->pParent() : device;
    if (!owner->hasOperation(parameter.operation)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    const OperationPtr operation = owner->getOperation(parameter.operation);
    if (parameter.answersQuery && value == CliWord::query) {
        const CapabilityPtr node = capabilityClassOf(operation->getCapabilityPtr(owner), parameter.argument);
        printer.print_ln(CMFacade::capOptions(node, parameter.argument));
        return;
    }
    if (!inRange(parameter, value)) {
        CTargetRun::fail(parameter.badValue);
        return;
    }
    // The operation object is shared: what an earlier command left on it must not be sent.
    operation->ClearArgumentList();
    if (commandLineError) return;
    operation->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                           Core::Attribute(parameter.argument, value.c_str())));
    CTargetRun::ended(owner->perform(operation));
}

}  // namespace

void StorageCLI::MNPDelay(const DevicePtr& device, const std::string& value) {
    setTimingParameter(device, value, kMnpDelay, m_printer, isError());
}

void StorageCLI::PostPromptTimeout(const DevicePtr& device, const std::string& value) {
    setTimingParameter(device, value, kPostPromptTimeout, m_printer, isError());
}

void StorageCLI::SurfaceScanDelay(const DevicePtr& device, const std::string& value) {
    setTimingParameter(device, value, kSurfaceScanDelay, m_printer, isError());
}
