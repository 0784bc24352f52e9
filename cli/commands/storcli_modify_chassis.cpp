// The modify group that names the chassis of an external storage system: each target's storage
// system is given the name after its checks, then the tree is rescanned so the name shows at once.
#include <cstdlib>
#include <string>

#include "cli/model/capabilitynodes.h"
#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "core/devicefinder.h"
#include "text/keys.h"

namespace {

// Punctuation allowed beside letters and digits, with the space as its last entry; the doubled
// backslash stands for one.
const char kOtherNameCharacters[] = "!@#*_()+\\:./,- ";

// Explicit ASCII ranges keep the answer independent of the locale. Bytes outside ASCII match
// neither the ranges nor the list, so an accented letter is refused.
bool isChassisNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::string(kOtherNameCharacters).find(c) != std::string::npos);
}

// Reports the first character a chassis name may not hold; true when there is none.
bool checkCharacters(const std::string& name) {
    // Stops at the first bad character, so "lab%2?" is reported for '%' alone. An empty name has
    // nothing to refuse and passes.
    for (char c : name) {
        if (isChassisNameCharacter(c)) continue;
        CTargetRun::fail("'" + std::string(1, c) + "' is not a valid chassisname character.");
        return false;
    }
    return true;
}

// Reports the name once for every controller whose storage system already carries it.
bool checkNotInUse(const DevicePtr& controller, const std::string& name) {
    // Climbs up to two levels, staying put wherever a parent is missing, so that the downward
    // search also reaches controllers under neighbouring storage systems and not just the target's
    // own.
    const DevicePtr owner = controller->hasParent() ? controller->pParent() : controller;
    Core::DeviceFinder finder(owner->hasParent() ? owner->pParent() : owner);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    Core::DeviceList controllers;
    finder.find(controllers, Core::DeviceFinder::DOWN);
    bool unused = true;
    for (auto it = controllers.begin(); it != controllers.end(); ++it) {
        const DevicePtr other = *it;
        // Controllers with no parent, or whose parent carries no chassis name attribute, have
        // nothing to compare and are passed over.
        if (!other->hasParent() || !other->pParent()->hasAttribute(ATTR_NAME_BOX_NAME)) continue;
        const std::string boxName = attributeText(other->pParent(), ATTR_NAME_BOX_NAME);
        // Empty names never clash, so several storage systems may be unnamed at once. The
        // comparison is exact, which makes "Lab" and "lab" different names.
        if (boxName.empty() || name.empty() || boxName != name) continue;
        CTargetRun::fail("\"" + name + "\" is already in use by another controller");
        unused = false;
    }
    return unused;
}

// Reports a name longer than the operation takes; true when it fits.
bool checkLength(const DevicePtr& owner, const OperationPtr& operation, const std::string& name) {
    const CapabilityPtr nameClass = capabilityClassOf(operation->getCapabilityPtr(owner), ATTR_NAME_BOX_NAME);
    const std::string maximum = capabilityText(nameClass, ATTR_NAME_MAXIMUM_VALUE);
    // An operation that states no maximum accepts every length. The limit itself is allowed: with
    // a maximum of "20", 20 characters pass and 21 are refused. The count is in bytes, so a
    // multi-byte character uses up more than one.
    if (maximum.empty() || name.size() <= std::strtoul(maximum.c_str(), nullptr, 10)) return true;
    CTargetRun::fail("\"" + name + "\" has more than the maximum allowed " + maximum + " characters.");
    return false;
}

}  // namespace

void StorageCLI::ModifyChassisName() {
    bool stop = false;
    const std::string name = CLI_HELPERS::popValue(m_params, CliWord::chassisname, "");
    // The name has been popped by now, so anything still in m_params is unexpected and ends the
    // command before a target is touched.
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    if (stop) return;
    CTargetRun run(m_targets, TargetReadings::attributes({ATTR_NAME_BOX_NAME}));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        // A refusal returns from ChangeBoxname only, so the remaining targets are still tried and
        // the rescan after the loop runs either way.
        ChangeBoxname(target, name);
    }
    ExecuteRescanCommand();
}

// The name belongs to the storage system when the target sits directly in one, otherwise to the
// target itself. Attribute, operation and write all go through that owner.
void StorageCLI::ChangeBoxname(const DevicePtr& device, const std::string& name) {
    const bool inStorageSystem =
        device->hasParent() && CMFacade::isTargetType(device->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    const DevicePtr owner = inStorageSystem ? device->pParent() : device;
    if (!owner->hasAttribute(ATTR_NAME_BOX_NAME)) {
        CTargetRun::fail(CMFacade::deviceName(owner, 0) + " does not have a chassisname.");
        return;
    }
    if (!owner->hasOperation(OPERATION_WRITE_MANAGE_BOX_NAME)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    bool accepted = checkCharacters(name);
    // Comparing with the owner's present name first matters for the next check: its search can
    // also find the target's own controller, which would then be reported as another one using the
    // name.
    if (accepted && attributeText(owner, ATTR_NAME_BOX_NAME) == name) {
        CTargetRun::fail("\"" + name + "\" is already set as the chassisname for this controller");
        accepted = false;
    }
    // Takes the target rather than the owner, since the search does its own climbing from the
    // controller.
    if (accepted) accepted = checkNotInUse(device, name);
    const OperationPtr operation = owner->getOperation(OPERATION_WRITE_MANAGE_BOX_NAME);
    // Runs even after an earlier refusal, unlike the checks above, so a name that is too long and
    // holds a bad character gets both messages in one go.
    if (!checkLength(owner, operation, name)) accepted = false;
    if (!accepted) return;
    // Arguments left from an earlier use of the operation are dropped, so the name is the only one
    // it is performed with.
    operation->ClearArgumentList();
    operation->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                           Core::Attribute(ATTR_NAME_BOX_NAME, name.c_str())));
    CTargetRun::ended(owner->perform(operation));
}
