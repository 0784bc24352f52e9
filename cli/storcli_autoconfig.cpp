// The auto-configuration command: each target controller's unassigned drives become arrays and
// logical drives of one RAID level, with or without spares, and its arrays' free space is filled.
// Absent choices take the defaults the operation offers for the controller.
#include "cli/capabilitynodes.h"
#include "cli/clierror.h"
#include "cli/climessages.h"
#include "cli/cliwordsnames.h"
#include "cli/completion_report.h"
#include "cli/drivelistelements.h"
#include "cli/paramchecks.h"
#include "cli/storcli.h"
#include "cli/target_run.h"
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

}  // namespace

CapabilityPtr StorageCLI::findDefaultInstanceFor(const std::string& name, const CapabilityPtr& root) {
    const CapabilityPtr capabilityClass = capabilityClassOf(root, name);
    if (!capabilityClass.get()) return CapabilityPtr();
    Core::CapabilityFinder finder(capabilityClass);
    finder.Add(Core::Attribute(ATTR_NAME_DEFAULT_VALUE, ATTR_VALUE_DEFAULT_VALUE_TRUE));
    return finder.find();
}

void StorageCLI::ExecuteAutoConfigCommand() {
    bool stop = false;
    const std::string sparesWord = CLI_HELPERS::popValue(m_params, CliWord::autospares, "");
    std::string typedSpares;
    if (sparesWord == CliWord::off) {
        typedSpares = ATTR_VALUE_ASSIGN_SPARE_FALSE;
    } else if (sparesWord == CliWord::on) {
        typedSpares = ATTR_VALUE_ASSIGN_SPARE_TRUE;
    } else if (!sparesWord.empty() && sparesWord != CliWord::query) {
        CError::log(kUsage, "", 1);
        stop = true;
    }
    const std::string raidWord = CLI_HELPERS::popValue(m_params, CliWord::autoraid, "");
    const std::string typedRaid = CMFacade::toConfigMod(ATTR_NAME_RAID, raidWord);
    if (!raidWord.empty() && raidWord != CliWord::query && typedRaid == raidWord) {
        CError::log(kUsage, "", 1);
        stop = true;
    }
    if (CParamChecks::isExtraneousParams(m_params, m_commandLine, m_printer)) stop = true;
    if (m_targets.empty() || !CMFacade::isTargetType(m_targets.front(), ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
        CError::log(CliMessage::controllerTarget, "", 1);
        stop = true;
    }
    if (stop) return;

    CTargetRun run(m_targets, CTargetRun::kConfigured);
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        const DevicePtr device = CMFacade::configurationHolder(target);
        if (!device->hasOperation(OPERATION_WRITE_AUTO_CONFIGURE_STORAGE)) {
            CError::log(CliMessage::notSupported, "", 1);
            continue;
        }
        const OperationPtr operation = device->getOperation(OPERATION_WRITE_AUTO_CONFIGURE_STORAGE);
        const CapabilityPtr tree = operation->getCapabilityPtr(device);
        if (!tree.get() || tree->beginChild() == tree->endChild()) continue;
        // Each controller fills what was not typed from its own defaults.
        const std::string raid =
            typedRaid.empty() ? defaultValueFor(ATTR_NAME_RAID, tree, ATTR_VALUE_RAID_0) : typedRaid;
        if (raidWord == CliWord::query) {
            m_printer.print_ln(CMFacade::capOptionsEx(device, operation, ATTR_NAME_RAID));
            stop = true;
        }
        if (stop) continue;
        if (sparesWord == CliWord::query) {
            m_printer.print_ln("Available options are:\n\ton|off\n");
            stop = true;
            continue;
        }
        const std::string spares = typedSpares.empty()
                                       ? defaultValueFor(ATTR_NAME_ASSIGN_SPARE, tree, ATTR_VALUE_ASSIGN_SPARE_TRUE)
                                       : typedSpares;
        // The operation object is the device's own: nothing an earlier command left may join in.
        operation->ClearArgumentList();
        setArgument(*operation, ATTR_NAME_RAID, raid);
        setArgument(*operation, ATTR_NAME_ASSIGN_SPARE, spares);
        // The operation would refuse before writing: the failed read is reported, not a read back.
        if (!drivesToPickFromKnown(device, CliWord::allunassigned)) continue;
        const CCompletionReport report(device);
        const Core::OperationReturn result = device->perform(operation);
        CTargetRun::performed(result);
        if (!result) report.logFailure();
    }
}
