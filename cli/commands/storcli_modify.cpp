// The modify command: the first parameter picks one group of keywords, and only that group runs.
// Groups hand one operation to ProcessOp or call their own handlers on the targets.
#include <string>

#include "cli/base/clierror.h"
#include "cli/words/cliwordsnames.h"
#include "cli/report/completion_report.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "text/keys.h"

namespace {

bool isControllerOfStorageSystem(const DevicePtr& device) {
    return CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) && device->hasParent() &&
           CMFacade::isTargetType(device->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM);
}

}  // namespace

// The keyword table, as the vocabulary writes it.
const StorageCLI::ModifyGroupRow StorageCLI::sm_modifyGroups[] = {
#define KDX_CLI_MODIFY_GROUP(word, group) {CliWord::word, group},
#define KDX_CLI_MODIFY_SETTING(word, operation, targetType, targetMessage) {CliWord::word, &StorageCLI::ModifySetting},
#include "cli/words/vocabulary.def"
};

void StorageCLI::ExecuteModifyCommand() {
    if (m_params.empty()) {
        CTargetRun::fail("Expecting \"<target> modify [param[=value]]\"");
        return;
    }
    const std::string first = m_params.front().first;
    for (const ModifyGroupRow& row : sm_modifyGroups) {
        if (first != row.firstParameter) continue;
        (this->*row.group)();
        return;
    }
}

void StorageCLI::ProcessOp(const std::string& operationName, CNameValueList pairs, const TargetReader& reader) {
    CTargetRun run(m_targets, reader);
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        if (!CError::isOK()) return;
        const bool onItself = operationName == OPERATION_WRITE_DISABLE_OTHER_CONTROLLER;
        const DevicePtr device = !onItself && isControllerOfStorageSystem(target) ? target->pParent() : target;
        // Each target starts from the values as typed: the facade rewrites them in place.
        CNameValueList checked = pairs;
        if (!CMFacade::processParams(device, operationName, checked, CTargetRun::fail)) continue;
        PerformWithPairs(device, operationName, checked);
    }
}

void StorageCLI::PerformWithPairs(const DevicePtr& device, const std::string& operationName,
                                  const CNameValueList& checked, const CCompletionReport* report) {
    const OperationPtr operation = device->getOperation(operationName.c_str());
    operation->ClearArgumentList();
    for (const auto& pair : checked) {
        if (pair.second == CliWord::defaultValue) continue;
        operation->SetArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::ACTION_SET, Core::Attribute(pair.first.c_str(), pair.second.c_str())));
    }
    if (report)
        CTargetRun::ended(device->perform(operation), *report);
    else
        CTargetRun::ended(device->perform(operation));
}
