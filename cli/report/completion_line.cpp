/*
 * Words finished targets and found changes as one line of text. To do so, line merges both into
 * groups by what was done, lets sentence word each group, joins the results with semicolons and
 * picks the translated form by whether everything was read. For work done after an error, after
 * reuses line and swaps its opening words. No state is kept between calls.
 */
#include "cli/report/completion_line.h"

#include <algorithm>

#include "cli/base/cliformatter.h"
#include "cli/words/clihelpers.h"
#include "cli/words/cliwordsnames.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

// The words the shell names a device of these kinds by, before its number or letter.
const char* const kKindWords[] = {CliWord::logicaldrive, CliWord::physicaldrive, CliWord::array};

// The word all the names begin with, or an empty text when they do not share one.
std::string kindWordOf(const std::vector<std::string>& names) {
    for (const char* word : kKindWords) {
        // The blank belongs to the prefix, so a longer word that merely starts with the kind does
        // not match.
        const std::string prefix = std::string(word) + " ";
        bool shared = true;
        for (const std::string& name : names) shared = shared && name.compare(0, prefix.size(), prefix) == 0;
        if (shared) return word;
    }
    return std::string();
}

}  // namespace

std::string CompletionLine::sentence(const std::vector<std::string>& names, const std::string& done) {
    const std::string kind = kindWordOf(names);
    std::string listed = kind.empty() ? kind : kind + (names.size() == 1 ? " " : "s ");
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) listed += i + 1 == names.size() ? " and " : ", ";
        // Drops the shared word and its blank: for "logicaldrive 2" the offset is 12 + 1, leaving
        // "2". Without a shared word the offset is 0.
        listed += names[i].substr(kind.empty() ? 0 : kind.size() + 1);
    }
    return listed + (names.size() == 1 ? " was " : " were ") + done;
}

std::string CompletionLine::line(const std::vector<CCompletedTargets>& done, const CChanges& changes) {
    std::vector<CCompletedTargets> groups = done;
    const auto add = [&groups](const std::vector<std::string>& numbers, const char* what) {
        if (numbers.empty()) return;
        // Changes join a group already told with the same words, so "changed" targets and changed
        // logical drives end up in one sentence.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [what](const CCompletedTargets& targets) { return targets.done == what; });
        if (group == groups.end()) group = groups.insert(groups.end(), CCompletedTargets{what, {}});
        for (const std::string& number : numbers)
            group->names.push_back(std::string(CliWord::logicaldrive) + " " + number);
    };
    add(changes.created, CCompletedTargets::kCreated);
    add(changes.deleted, CCompletedTargets::kDeleted);
    add(changes.changed, CCompletedTargets::kChanged);
    std::string told;
    for (const CCompletedTargets& group : groups)
        told += (told.empty() ? "" : "; ") + sentence(group.names, group.done);
    for (const std::string& text : changes.more) told += (told.empty() ? "" : "; ") + text;
    if (told.empty() && changes.allRead) return told;
    if (told.empty())
        return CLI_HELPERS::textOf(Common::GUITranslator::LoadStr(STR_COMPLETED_BEFORE_FAILURE_NOT_KNOWN));
    const Common::string none;
    return CLI_HELPERS::textOf(Common::GUITranslator::LoadParmStr(
        changes.allRead ? STR_COMPLETED_BEFORE_FAILURE : STR_COMPLETED_BEFORE_FAILURE_PART_KNOWN, told.c_str(), none,
        none, none, none, none, none, none, none, none));
}

std::string CompletionLine::after(const CCompletedTargets& targets, bool allRead) {
    static const char kAfter[] = "Completed after the failure: ";
    if (allRead) return kAfter + sentence(targets.names, targets.done) + ".";
    // The line of what is known before the failure, said of what came after it.
    CChanges known;
    known.allRead = false;
    // An empty group would still be worded, as a sentence naming no target; passing no group lets
    // line return its not-known text instead.
    const std::string told =
        line(targets.names.empty() ? std::vector<CCompletedTargets>() : std::vector<CCompletedTargets>{targets}, known);
    const std::string form = CLI_HELPERS::textOf(Common::GUITranslator::LoadStr(STR_COMPLETED_BEFORE_FAILURE));
    // The form's fixed words before its first '<', or the whole form when it has none. A text that
    // does not open with them is returned unchanged.
    const std::string head = form.substr(0, form.find('<'));
    return told.compare(0, head.size(), head) == 0 ? kAfter + told.substr(head.size()) : told;
}

std::string CompletionLine::detail(const std::string& line) {
    // Without the empty check, an empty line would still produce a newline.
    return line.empty() ? line : CFormatter().format(line, "       ", 79) + "\n";
}
