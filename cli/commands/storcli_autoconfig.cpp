// The auto-configuration command: each target controller's unassigned drives become arrays and
// logical drives of one RAID level, with or without spares, and its arrays' free space is filled.
// Absent choices take the defaults the operation offers for the controller.
#include "cli/model/capabilitynodes.h"
#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/report/completion_report.h"
#include "cli/model/drivelistelements.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "core/capabilityfinder.h"
#include "text/keys.h"

namespace {

const char kUsage[] = "[autoraid=6|5|1+0|1|0|?]\n[autospares=on|off]";

void setArgument(Core::DeviceOperation& operation, const char* name, const std::string& value) {
    operation.SetArgument(
        Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET, Core::Attribute(name, value.c_str())));
}

// The value the default instance of the argument's class holds, or the fallback.
std::string defaultValueFor(const char* name, const CapabilityPtr& tree, const char* fallback) {
    const CapabilityPtr instance = StorageCLI::findDefaultInstanceFor(name, tree);
    return instance.get() ? capabilityText(instance, name) : std::string(fallback);
}

// What an autoconfig line asks for: the words given, and each typed choice in its attribute-value
// form (empty when absent or a query).
struct AutoConfigRequest {
    std::string raidWord;
    std::string typedRaid;
    std::string sparesWord;
    std::string typedSpares;
};

// Parse and check: both choices known or queries, no parameter left over, a controller targeted.
bool takeAutoConfigRequest(const std::vector<DevicePtr>& targets, CParamList& params, const std::string& commandLine,
                           CLIPrinter& printer, AutoConfigRequest& request) {
    bool stop = false;
    request.sparesWord = CLI_HELPERS::popValue(params, CliWord::autospares, "");
    if (request.sparesWord == CliWord::off) {
        request.typedSpares = ATTR_VALUE_ASSIGN_SPARE_FALSE;
    } else if (request.sparesWord == CliWord::on) {
        request.typedSpares = ATTR_VALUE_ASSIGN_SPARE_TRUE;
    } else if (!request.sparesWord.empty() && request.sparesWord != CliWord::query) {
        CTargetRun::fail(kUsage);
        stop = true;
    }
    request.raidWord = CLI_HELPERS::popValue(params, CliWord::autoraid, "");
    request.typedRaid = CMFacade::toConfigMod(ATTR_NAME_RAID, request.raidWord);
    if (!request.raidWord.empty() && request.raidWord != CliWord::query && request.typedRaid == request.raidWord) {
        CTargetRun::fail(kUsage);
        stop = true;
    }
    if (CParamChecks::isExtraneousParams(params, commandLine, printer)) stop = true;
    if (targets.empty() || !CMFacade::isTargetType(targets.front(), ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
        CTargetRun::fail(CliMessage::controllerTarget);
        stop = true;
    }
    return !stop;
}

// A query answered in place of the write: the RAID choices for each controller, the spares
// choices once for the command.
bool answeredQuery(const DevicePtr& device, const OperationPtr& operation, const AutoConfigRequest& request,
                   bool& sparesShown, CLIPrinter& printer) {
    if (request.raidWord == CliWord::query) {
        printer.print_ln(CMFacade::capOptionsEx(device, operation, ATTR_NAME_RAID));
        return true;
    }
    if (request.sparesWord != CliWord::query) return false;
    if (!sparesShown) printer.print_ln("Available options are:\n\ton|off\n");
    sparesShown = true;
    return true;
}

// Perform: the choices handed to the operation.
void performAutoConfigure(const DevicePtr& device, const OperationPtr& operation, const std::string& raid,
                          const std::string& spares) {
    // The operation object is the device's own: nothing an earlier command left may join in.
    operation->ClearArgumentList();
    setArgument(*operation, ATTR_NAME_RAID, raid);
    setArgument(*operation, ATTR_NAME_ASSIGN_SPARE, spares);
    // The operation would refuse before writing: the failed read is reported, not a read back.
    if (!drivesToPickFromKnown(device, CliWord::allunassigned, CTargetRun::fail)) return;
    const CCompletionReport report(device);
    CTargetRun::ended(device->perform(operation), report);
}

// One controller configured, or a query about it answered. Each controller fills what was not
// typed from its own defaults.
void autoConfigure(const DevicePtr& device, const AutoConfigRequest& request, bool& sparesShown, CLIPrinter& printer) {
    if (!device->hasOperation(OPERATION_WRITE_AUTO_CONFIGURE_STORAGE)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    const OperationPtr operation = device->getOperation(OPERATION_WRITE_AUTO_CONFIGURE_STORAGE);
    const CapabilityPtr tree = operation->getCapabilityPtr(device);
    if (!tree.get() || tree->beginChild() == tree->endChild()) return;
    if (answeredQuery(device, operation, request, sparesShown, printer)) return;
    const std::string raid =
        request.typedRaid.empty() ? defaultValueFor(ATTR_NAME_RAID, tree, ATTR_VALUE_RAID_0) : request.typedRaid;
    const std::string spares = request.typedSpares.empty()
                                   ? defaultValueFor(ATTR_NAME_ASSIGN_SPARE, tree, ATTR_VALUE_ASSIGN_SPARE_TRUE)
                                   : request.typedSpares;
    performAutoConfigure(device, operation, raid, spares);
}

}  // namespace

CapabilityPtr StorageCLI::findDefaultInstanceFor(const std::string& name, const CapabilityPtr& root) {
    const CapabilityPtr capabilityClass = capabilityClassOf(root, name);
    if (!capabilityClass.get()) return CapabilityPtr();
    Core::CapabilityFinder finder(capabilityClass);
    finder.Add(Core::Attribute(ATTR_NAME_DEFAULT_VALUE, ATTR_VALUE_DEFAULT_VALUE_TRUE));
    return finder.find();
}

void StorageCLI::ExecuteAutoConfigCommand() {
    AutoConfigRequest request;
    if (!takeAutoConfigRequest(m_targets, m_params, m_commandLine, m_printer, request)) return;
    bool sparesShown = false;
    CTargetRun run(m_targets, CCompletedTargets::kConfigured);
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        autoConfigure(CMFacade::configurationHolder(target), request, sparesShown, m_printer);
    }
}
