// The modify groups that change one setting of a controller, its storage system or an enclosure
// processor: the value goes to the shared operation step, which checks it against the operation's
// choices (answering "?" with them).
#include <string>

#include "cli/paramchecks.h"
#include "cli/storcli.h"
#include "text/keys.h"

void StorageCLI::ModifyOneSetting(const char* keyword, const char* type, const char* targetMessage,
                                  const char* operation, const char* attribute) {
    bool stop = false;
    const std::string value = CLI_HELPERS::popValue(m_params, keyword, "");
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::targetCheck(stop, m_targets, type, targetMessage);
    if (!stop) ProcessOp(operation, {{attribute, value}});
}

void StorageCLI::ModifyPreferredPathMode() {
    ModifyOneSetting(
        "preferredpathmode", ATTR_VALUE_TYPE_ARRAY_CONTROLLER, "The specified target must be a controller.",
        OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE);
}

void StorageCLI::ModifyConfigurationMode() {
    ModifyOneSetting("configurationmode", ATTR_VALUE_TYPE_SEP, "The specified target must be a SEP.",
                     OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE, ATTR_NAME_CONFIGURATION_MODE);
}
