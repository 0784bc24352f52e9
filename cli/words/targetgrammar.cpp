/*
 * Checks target words by their position, as half-open pointer ranges over adjacent strings, and
 * reports faults through CError. validateTarget asks for the controller word, has its selector
 * checked, steps over the selector with selectorEnd and passes the rest to devicesValid. Validate
 * answers true for a fault while validateTarget and devicesValid answer true for success, which is
 * why their results are negated on the way out.
 */
#include "cli/words/targetgrammar.h"

#include <cctype>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "common/compoundlist.h"

namespace {

struct SelectorExpectation {
    const char* name;
    const char* message;
};

// Controller selectors that take one value, and the report when the value is missing.
constexpr SelectorExpectation kValueSelectors[] = {
    {CliWord::slot, "Expecting \"slot=#\""},
    {CliWord::serialnumber, "Expecting \"serialnumber=#\""},
    {CliWord::wwn, "Expecting \"wwn=#\""},
    {CliWord::chassisname, "Expecting \"chassisname=ABC\""},
    {CliWord::ctrlpath, CliMessage::expectingControllerPath},
    {CliWord::chassisserialnumber, "Expecting \"chassisserialnumber=#\""},
};

// Upper limit on the words selectorEnd may take for one iocabinet selector, the first word
// included.
const unsigned kIpfWords = 3;

// This is a substring search, so slot=all counts as a wildcard just as a bare all does.
bool containsAll(const std::string& word) { return word.find(CliWord::all) != std::string::npos; }

bool isIpfName(const std::string& name) {
    return name == CliWord::iocabinet || name == CliWord::iobay || name == CliWord::iochassis;
}

bool isDriveKeyword(const std::string& word) {
    return word == CliWord::logicaldrive || word == CliWord::physicaldrive || word == CliWord::tapedrive;
}

std::string expectingParametersFor(const std::string& word) { return "Expecting parameters to identify " + word; }

}  // namespace

std::vector<std::string> CTargetGrammar::targetWords(const std::string& targetText) {
    std::vector<std::string> words;
    for (const std::string& word : CLI_HELPERS::cli_split(targetText, false, ' ')) {
        if (CLI_HELPERS::isCommand(word)) break;
        words.push_back(word);
    }
    return words;
}

// The flag is tested before it is set, so a wildcard in last place passes. In controller all array
// a, the word all sets the flag and array is then refused.
bool CTargetGrammar::validateWildcards(const std::string* first, const std::string* last) {
    bool wildcardSeen = false;
    for (const std::string* word = first; word != last; ++word) {
        if (wildcardSeen) {
            Validate(true, "After specifying a wildcard, you cannot specify any further devices in the target.");
            return false;
        }
        if (containsAll(*word)) wildcardSeen = true;
    }
    return true;
}

namespace {

// True, each fault reported, when the controller selector lacks a value it needs or is none of
// the known selectors.
bool controllerSelectorFails(const std::string* word, const std::string* last) {
    bool failed = false;
    const std::string name = CTargetGrammar::SplitIntoNameValuePair(*word, "=").first;
    bool known = false;
    for (const SelectorExpectation& selector : kValueSelectors) {
        if (name != selector.name) continue;
        known = true;
        // Validate has to stand left of the || so that it runs, and reports, whatever failed
        // already holds.
        failed =
            CTargetGrammar::Validate(CTargetGrammar::getTokenValue(word, last, name, "").empty(), selector.message) ||
            failed;
    }
    if (name == CliWord::iocabinet) {
        known = true;
        // The three parts are looked for in all remaining words, not just the neighbouring ones.
        // Adjacency matters only to selectorEnd: in iocabinet=1 array a iobay=2 iochassis=3 the
        // values are found here, but devicesValid later refuses iobay=2 as a target word.
        const std::string cabinet = CTargetGrammar::getTokenValue(word, last, CliWord::iocabinet, "");
        const std::string bay = CTargetGrammar::getTokenValue(word, last, CliWord::iobay, "");
        const std::string chassis = CTargetGrammar::getTokenValue(word, last, CliWord::iochassis, "");
        // Each missing part gets its own report, so a lone iocabinet=1 produces two, for the bay
        // and for the chassis.
        failed = CTargetGrammar::Validate(bay.empty(), CliMessage::expectingIoBay) || failed;
        failed = CTargetGrammar::Validate(chassis.empty(), CliMessage::expectingIoChassis) || failed;
        failed = CTargetGrammar::Validate(cabinet.empty(), CliMessage::expectingIoCabinet) || failed;
    }
    // The bare wildcard is the one selector outside the table that needs no value.
    if (!known && name != CliWord::all) {
        failed = CTargetGrammar::Validate(true,
                                          "The controller must be identified by slot, chassisname, wwn, "
                                          "serialnumber, or IPF information.");
    }
    return failed;
}

// The words after the controller selector: an array, a drive kind or SEPs with what identifies
// them; false, reported, when they do not make a target.
bool devicesValid(const std::string* word, const std::string* last) {
    // A controller with nothing after its selector is a complete target.
    if (word == last) return true;
    if (*word == CliWord::array) {
        ++word;
        // A drive keyword straight after array means that the array's own identifier was left out.
        // The end test comes first because last must not be dereferenced.
        if (word == last || *word == CliWord::logicaldrive || *word == CliWord::physicaldrive) {
            return !CTargetGrammar::Validate(true, expectingParametersFor(CliWord::array));
        }
        ++word;
        // The word after array is taken as the identifier whatever it says, and array a alone is
        // complete.
        if (word == last) return true;
        if (!isDriveKeyword(*word)) return !CTargetGrammar::Validate(true, CliMessage::invalidTarget(*word));
        // Only the presence of a word after the drive keyword is checked: array a physicaldrive
        // fails, array a physicaldrive 1:1 passes, and further words are not examined here.
        return !CTargetGrammar::Validate(word + 1 == last, expectingParametersFor(*word) + ".");
    }
    if (!isDriveKeyword(*word) && *word != CliWord::sep)
        return !CTargetGrammar::Validate(true, CliMessage::invalidTarget(*word));
    // SEPs are accepted only here, directly after the controller, and not inside an array. A
    // command word in the next place counts as a missing identifier.
    return !CTargetGrammar::Validate(word + 1 == last || CLI_HELPERS::isCommand(*(word + 1)),
                                     expectingParametersFor(*word));
}

}  // namespace

// Each stage relies on the one before it. With controller slot=0 array a, the selector is slot=0,
// selectorEnd points at array, and devicesValid sees array a.
bool CTargetGrammar::validateTarget(const std::string* first, const std::string* last) {
    if (first == last || *first != CliWord::controller) {
        return !Validate(true, "Expecting \"controller\" in target. Type \"help\" for more information.");
    }
    const std::string* word = first + 1;
    if (word == last) return !Validate(true, expectingParametersFor(CliWord::controller));
    if (controllerSelectorFails(word, last)) return false;
    return devicesValid(selectorEnd(word, last), last);
}

bool CTargetGrammar::hasWildcard(const std::string* first, const std::string* last) {
    bool found = false;
    for (const std::string* word = first; word != last; ++word) {
        // The loop goes on after a hit, so two wildcard words give two reports.
        if (!containsAll(*word)) continue;
        Validate(true, "The set target command does not support wildcards.");
        found = true;
    }
    return found;
}

bool CTargetGrammar::Validate(bool failed, const std::string& message) {
    if (failed) CError::log(message, "", 1);
    return failed;
}

std::pair<std::string, std::string> CTargetGrammar::SplitIntoNameValuePair(const std::string& word,
                                                                           std::string separator) {
    const std::vector<std::string> pieces = Common::split(word, separator);
    // A missing piece becomes the empty text, which callers read as no value given; pieces after
    // the second are dropped.
    return std::make_pair(pieces.empty() ? std::string() : pieces[0], pieces.size() < 2 ? std::string() : pieces[1]);
}

// A word with the right name but an empty value is passed over, so a later word of that name can
// still supply one. The last parameter is unnamed and has no influence on the answer.
std::string CTargetGrammar::getTokenValue(const std::string* first, const std::string* last, const std::string& name,
                                          const std::string&) {
    for (const std::string* word = first; word != last; ++word) {
        const std::pair<std::string, std::string> pair = SplitIntoNameValuePair(*word, "=");
        if (pair.first == name && !pair.second.empty()) return pair.second;
    }
    return "";
}

const std::string* CTargetGrammar::selectorEnd(const std::string* selector, const std::string* last) {
    if (selector == last) return last;
    const std::string* end = selector + 1;
    // Only iocabinet opens a selector of several words. For iocabinet=1 iobay=2 iochassis=3 array,
    // end starts at iobay and stops at array, three words on.
    if (SplitIntoNameValuePair(*selector, "=").first != CliWord::iocabinet) return end;
    while (end != last && end - selector < kIpfWords && isIpfName(SplitIntoNameValuePair(*end, "=").first)) ++end;
    return end;
}

std::string upperCase(const std::string& text) {
    std::string result = text;
    // toupper needs a value in the unsigned char range, hence the inner cast.
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}
