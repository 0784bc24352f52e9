/*
 * Tells the user which logical drives a command created, deleted or changed before it failed. The
 * constructor notes the drives below the device that holds the configuration, each number with a
 * text of its layout. afterFailure enumerates that device again, takes the same notes a second
 * time and compares the two; line joins the differences to the targets CTargetRun already holds as
 * done, and logFailure logs the sentence. The object must exist before the command changes
 * anything, since a later snapshot would already contain the changes.
 */
#include "cli/completion_report.h"

#include <algorithm>

#include "cli/clierror.h"
#include "cli/clihelpers.h"
#include "cli/cliformatter.h"
#include "cli/climessages.h"
#include "cli/target_run.h"
#include "common/compoundlist.h"
#include "common/conversion.h"
#include "core/devicefinder.h"
#include "modules/qrmcommon.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

using CLI_HELPERS::textOf;

// The words the shell names a device of these kinds by, before its number or letter.
const char kLogicalDriveWord[] = "logicaldrive";
const char* const kKindWords[] = {kLogicalDriveWord, "physicaldrive", "array"};

// The word all the names begin with, or an empty text when they do not share one.
std::string kindWordOf(const std::vector<std::string>& names) {
    for (const char* word : kKindWords) {
        // The blank belongs to the prefix: sentence cuts the kind's length plus one from each
        // name, which fits only if exactly this blank follows the word.
        const std::string prefix = std::string(word) + " ";
        bool shared = true;
        for (const std::string& name : names) shared = shared && name.compare(0, prefix.size(), prefix) == 0;
        if (shared) return word;
    }
    return std::string();
}

// "logicaldrive 2", "logicaldrives 2 and 3", "physicaldrives 1I:1:1, 1I:1:2 and 1I:1:3", with the verb
// after; names of several kinds, or of a kind named without such a word (a controller), in full.
std::string sentence(const std::vector<std::string>& names, const std::string& done) {
    const std::string kind = kindWordOf(names);
    // With "logicaldrive 2", "logicaldrive 3" and "created", the kind is "logicaldrive", the text
    // starts as "logicaldrives ", grows to "logicaldrives 2 and 3" and ends in " were created".
    std::string listed = kind.empty() ? kind : kind + (names.size() == 1 ? " " : "s ");
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) listed += i + 1 == names.size() ? " and " : ", ";
        listed += names[i].substr(kind.empty() ? 0 : kind.size() + 1);
    }
    return listed + (names.size() == 1 ? " was " : " were ") + done;
}

}  // namespace

// drivesBelow reads m_scope, so the class must declare m_scope ahead of m_before: members are
// initialized in the order of declaration, not of this list.
CCompletionReport::CCompletionReport(const DevicePtr& device)
    : m_scope(CMFacade::configurationHolder(device)), m_before(drivesBelow(m_scope)) {}

std::string CCompletionReport::shownNumber(const Common::string& driveNumber) {
    return textOf(Common::GUITranslator::getDisplayValue(ATTR_NAME_DRIVE_NUMBER, driveNumber,
                                                         Common::string(ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
}

// The result may carry several numbers in one attribute; they are split and translated one by one.
// A result without the attribute gives an empty list.
std::vector<std::string> CCompletionReport::shownNumbers(const Core::OperationReturn& result) {
    std::vector<std::string> shown;
    if (!result.hasAttribute(ATTR_NAME_DRIVE_NUMBER)) return shown;
    const Common::CompoundList numbers(result.getValueFor(ATTR_NAME_DRIVE_NUMBER), true);
    for (auto it = numbers.begin(); it != numbers.end(); ++it) shown.push_back(shownNumber(*it));
    return shown;
}

CCompletionReport::Drives CCompletionReport::drivesBelow(const DevicePtr& scope) {
    Drives drives;
    if (!scope.get()) return drives;
    Core::DeviceFinder finder(scope);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    for (auto it = found.begin(); it != found.end(); ++it) {
        const DevicePtr& drive = *it;
        // The number is the key the two snapshots are matched by, so a drive without one cannot be
        // compared and is left out.
        if (!drive->hasAttribute(ATTR_NAME_DRIVE_NUMBER)) continue;
        // A drive whose layout the controller is moving to counts as laid out anew, however far
        // the move has come.
        const bool moving = textOf(drive->getValueFor(ATTR_NAME_STATUS)) == ATTR_VALUE_STATUS_EXPANDING;
        // The bars keep neighbouring values apart within one comparable text. The suffix makes a
        // drive that began expanding during the command differ even while its RAID level, stripe
        // size and blocks still read as before.
        const std::string layout = textOf(drive->getValueFor(ATTR_NAME_RAID)) + "|" +
                                   textOf(drive->getValueFor(ATTR_NAME_STRIPE_SIZE)) + "|" +
                                   textOf(drive->getValueFor(ATTR_NAME_USEABLE_BLOCKS)) + (moving ? "|moving" : "");
        drives[Conversion::toNumber<unsigned long>(drive->getValueFor(ATTR_NAME_DRIVE_NUMBER))] =
            Drive{shownNumber(drive->getValueFor(ATTR_NAME_DRIVE_NUMBER)), layout};
    }
    return drives;
}

std::string CCompletionReport::afterFailure() const {
    if (!m_scope.get()) return std::string();
    QRMCommon::ClearCacheModCache(m_scope);
    const Core::OperationReturnList returns = m_scope->Reenumerate(Core::Device::ReenumeratePredicate());
    // A single failed result gives up the whole comparison: a drive missing from a partly read
    // tree would otherwise be reported as deleted.
    for (auto it = returns.begin(); it != returns.end(); ++it)
        if (!*it) return std::string();
    const Drives after = drivesBelow(m_scope);
    std::vector<std::string> created, deleted, changed;
    // Drives are matched by number alone. A number only in the new snapshot is created, one only
    // in the old is deleted, and one in both is changed when its layout text differs.
    for (const auto& drive : after) {
        const auto before = m_before.find(drive.first);
        if (before == m_before.end())
            created.push_back(drive.second.shown);
        else if (before->second.layout != drive.second.layout)
            changed.push_back(drive.second.shown);
    }
    for (const auto& drive : m_before)
        if (after.find(drive.first) == after.end()) deleted.push_back(drive.second.shown);
    return line(created, deleted, changed);
}

std::string CCompletionReport::line(const std::vector<std::string>& created, const std::vector<std::string>& deleted,
                                    const std::vector<std::string>& changed) {
    // This is a local list, so the groups and names added below do not alter what CTargetRun has
    // recorded.
    std::vector<CCompletedTargets> groups = CTargetRun::doneSoFar();
    const auto add = [&groups](const std::vector<std::string>& numbers, const char* done) {
        if (numbers.empty()) return;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [done](const CCompletedTargets& targets) { return targets.done == done; });
        // The iterator is taken again from insert, because growing the vector can invalidate the
        // one find_if returned.
        if (group == groups.end()) group = groups.insert(groups.end(), CCompletedTargets{done, {}});
        for (const std::string& number : numbers) group->names.push_back(std::string(kLogicalDriveWord) + " " + number);
    };
    add(created, "created");
    add(deleted, CTargetRun::kDeleted);
    add(changed, CTargetRun::kChanged);
    std::string done;
    for (const CCompletedTargets& group : groups)
        done += (done.empty() ? "" : "; ") + sentence(group.names, group.done);
    // An empty text means nothing was completed; returning it here keeps the message from being
    // loaded around an empty list.
    if (done.empty()) return done;
    const Common::string none;
    return textOf(Common::GUITranslator::LoadParmStr(STR_COMPLETED_BEFORE_FAILURE, done.c_str(), none, none, none, none,
                                                     none, none, none, none, none));
}

std::string CCompletionReport::detail(const std::string& line) {
    // Empty stays empty, without even the line break, so a failure with nothing completed gets no
    // blank detail line.
    return line.empty() ? line : CFormatter().format(line, "       ", 79) + "\n";
}

void CCompletionReport::logFailure() const { logFailure(afterFailure()); }

// For a caller that already has the line and need not enumerate the device again. An empty line
// still logs the failure, only without detail.
void CCompletionReport::logFailure(const std::string& line) {
    CTargetRun::lineBrought();
    CError::log(CliMessage::operationFailed, detail(line), 1);
}
