// The modify groups that change one setting of a controller, its storage system or an enclosure
// processor: the keyword's value goes to the shared operation step, which checks it against the
// operation's choices (answering "?" with them). The vocabulary says which operation each keyword
// sets and which kind of target it takes.
#include <string>

#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/storcli.h"
#include "cli/words/vocabulary.h"
#include "text/keys.h"

namespace {

struct Setting {
    const char* keyword;
    const char* operation;
    const char* targetType;
    const char* targetMessage;
};

const Setting kSettings[] = {
#define KDX_CLI_MODIFY_SETTING(word, operation, targetType, targetMessage) \
    {CliWord::word, operation, targetType, targetMessage},
#include "cli/words/vocabulary.def"
};

}  // namespace

std::string StorageCLI::TakeCheckedValue(const char* keyword, const char* targetType, const char* targetMessage,
                                         bool& stop) {
    const std::string value = CLI_HELPERS::popValue(m_params, keyword, "");
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::targetCheck(stop, m_targets, targetType, targetMessage);
    return value;
}

void StorageCLI::ModifySetting() {
    const std::string keyword = m_params.front().first;
    for (const Setting& setting : kSettings) {
        if (keyword != setting.keyword) continue;
        bool stop = false;
        const std::string value = TakeCheckedValue(setting.keyword, setting.targetType, setting.targetMessage, stop);
        if (!stop)
            ProcessOp(setting.operation, {{CliVocabulary::argumentOf(keyword), value}},
                      TargetReadings::attributes({CliVocabulary::argumentOf(keyword)}));
        return;
    }
}
