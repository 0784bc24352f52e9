// The modify groups that act on drives rather than change settings: erasing a drive, stopping an
// erase, returning an erased drive to use, the locator lights, and the request to fail a drive.
#include <string>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "text/keys.h"

namespace {

// The one controller model whose enclosures can power a drive down, so that its drives may be failed.
const char* const kPowerDownModel = ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS;

// Blink time in seconds: an hour to start, none to stop.
const char kBlinkOn[] = "3600";
const char kBlinkOff[] = "0";

void setArgument(const OperationPtr& operation, const char* name, const std::string& value) {
    operation->SetArgument(
        Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET, Core::Attribute(name, value.c_str())));
}

// Performs the first of the operations that the target offers, without arguments; reports the
// target as unsupported when it offers none.
void performFirstOffered(const DevicePtr& target, const std::vector<const char*>& operations) {
    for (const char* name : operations) {
        if (!target->hasOperation(name)) continue;
        const OperationPtr operation = target->getOperation(name);
        operation->ClearArgumentList();
        CTargetRun::ended(target->perform(operation));
        return;
    }
    CTargetRun::fail(CliMessage::notSupported);
}

// The device that drives the lights of a device without a blink operation of its own: the first
// storage enclosure of its storage system that blinks, else the storage system itself.
DevicePtr blinkPerformer(const DevicePtr& device) {
    if (device->hasOperation(OPERATION_WRITE_DEVICE_BLINK) || !device->hasParent() ||
        !CMFacade::isTargetType(device->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        return device;
    const DevicePtr storageSystem = device->pParent();
    for (auto child = storageSystem->beginChild(); child != storageSystem->endChild(); ++child) {
        if (CMFacade::isTargetType(*child, ATTR_VALUE_TYPE_STORAGE_ENCLOSURE) &&
            (*child)->hasOperation(OPERATION_WRITE_DEVICE_BLINK))
            return *child;
    }
    return storageSystem;
}

}  // namespace

void StorageCLI::ModifyErase() {
    bool stop = false;
    CLI_HELPERS::popUnsettable(m_params, CliWord::erase);
    const std::string pattern = CLI_HELPERS::popValue(m_params, CliWord::erasepattern, CliWord::defaultValue);
    const std::string withDelete = CLI_HELPERS::popValue(m_params, CliWord::deleteaftererase, "");
    // The erase asks nothing: "forced" is not one of its words, so it is reported as left over.
    CTargetRun run(m_targets, TargetReadings::attributes({ATTR_NAME_STATUS, ATTR_NAME_ERASE_STATUS}));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        if (!target->hasOperation(OPERATION_WRITE_ERASE_DRIVE)) {
            CTargetRun::fail(CliMessage::notSupported);
            continue;
        }
        CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
        if (stop || !CError::isOK()) continue;
        // The pattern and the deletion are choices side by side in the erase's tree, neither below
        // the other, so each is checked from the tree's top (two queries go together, so that
        // they are refused as anywhere else). Each target starts from the values as typed: the
        // facade rewrites them in place.
        CNameValueList checked = {{ATTR_NAME_ERASE_PATTERN, pattern}};
        CNameValueList deletion;
        if (!withDelete.empty()) deletion.push_back({ATTR_NAME_ERASE_WITH_DELETE, withDelete});
        if (pattern == CliWord::query && withDelete == CliWord::query)
            checked.insert(checked.end(), deletion.begin(), deletion.end());
        if (!CMFacade::processParams(target, OPERATION_WRITE_ERASE_DRIVE, checked, CTargetRun::fail)) continue;
        if (!deletion.empty() &&
            !CMFacade::processParams(target, OPERATION_WRITE_ERASE_DRIVE, deletion, CTargetRun::fail))
            continue;
        checked.insert(checked.end(), deletion.begin(), deletion.end());
        PerformWithPairs(target, OPERATION_WRITE_ERASE_DRIVE, checked);
    }
}

void StorageCLI::ModifyStopErase() {
    CTargetRun run(m_targets, TargetReadings::attributes({ATTR_NAME_STATUS, ATTR_NAME_ERASE_STATUS}));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        performFirstOffered(target, {OPERATION_WRITE_STOP_DRIVE_ERASE});
    }
}

// A drive still erasing is stopped first; one whose erase completed is returned to use.
void StorageCLI::ModifyEnableErasedDrive() {
    CTargetRun run(m_targets, TargetReadings::attributes({ATTR_NAME_STATUS, ATTR_NAME_ERASE_STATUS}));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        performFirstOffered(target, {OPERATION_WRITE_STOP_DRIVE_ERASE, OPERATION_WRITE_ENABLE_ERASED_DRIVE});
    }
}

void StorageCLI::ModifyLed() {
    bool stop = false;
    const std::string value = CLI_HELPERS::popValue(m_params, CliWord::led, "");
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::valueCheck(stop, value, CliWord::on, CliWord::off, "", "");
    if (stop) return;
    // No reading shows a drive's light: a light the controller took is named by its write.
    CTargetRun run(m_targets);
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        BlinkDevice(target, value == CliWord::on);
    }
}

void StorageCLI::BlinkDevice(const DevicePtr& device, bool on) {
    const DevicePtr performer = blinkPerformer(device);
    if (!performer->hasOperation(OPERATION_WRITE_DEVICE_BLINK)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    if (isError()) return;
    const OperationPtr operation = performer->getOperation(OPERATION_WRITE_DEVICE_BLINK);
    operation->ClearArgumentList();
    setArgument(operation, ATTR_NAME_BLINK_INTERVAL, on ? kBlinkOn : kBlinkOff);
    setArgument(operation, ATTR_NAME_CONCATENATE, ATTR_VALUE_CONCATENATE_TRUE);
    // The lights are named by the device asked for, also when its enclosure drives them.
    setArgument(operation, ATTR_NAME_UNIQUE_ID, attributeText(device, ATTR_NAME_UNIQUE_ID));
    CTargetRun::ended(performer->perform(operation));
}

// Failing a drive is not done from the command line: the request is checked and then ends.
void StorageCLI::ModifyFailPhysicalDrive() {
    bool stop = false;
    CLI_HELPERS::popUnsettable(m_params, CliWord::failpd);
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_PHYSICAL_DRIVE,
                              "The specified target must be a physical drive.");
    if (stop) return;
    const DevicePtr controller = CMFacade::controller(m_targets.front());
    if (controller.get() == nullptr || attributeText(controller, ATTR_NAME_CONTROLLER_NAME) != kPowerDownModel)
        CTargetRun::fail("This operation is only available for physical drives connected to an LUNAVEX.");
}
