#include "cli/report/completion_report.h"

#include <algorithm>

#include "cli/model/drivelistelements.h"
#include "cli/model/target_search.h"
#include "cli/words/clihelpers.h"
#include "cli/words/cliwordsnames.h"
#include "common/compoundlist.h"
#include "common/conversion.h"
#include "core/devicefinder.h"
#include "modules/qrmcommon.h"
#include "schema/array.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

using CLI_HELPERS::textOf;

// A physical drive's address as the shell's drive lists take it ("2I:2:3").
std::string address(const DevicePtr& drive) {
    static const std::string kind = std::string(CliWord::physicaldrive) + " ";
    const std::string name = CMFacade::deviceName(drive, 0);
    return name.compare(0, kind.size(), kind) == 0 ? name.substr(kind.size()) : name;
}

}  // namespace

CCompletionReport::CCompletionReport(const DevicePtr& device)
    : m_scope(CMFacade::configurationHolder(device)),
      m_before(drivesBelow(m_scope)),
      m_sparesBefore(sparesBelow(m_scope)),
      m_writesBefore(QRMCommon::WritesSoFar()) {}

std::string CCompletionReport::shownNumber(const Common::string& driveNumber) {
    return textOf(Common::GUITranslator::getDisplayValue(ATTR_NAME_DRIVE_NUMBER, driveNumber,
                                                         Common::string(ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
}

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
        if (!drive->hasAttribute(ATTR_NAME_DRIVE_NUMBER)) continue;
        // A drive whose layout the controller is moving to, or has queued to move to, counts as
        // laid out anew, however far the move has come.
        const std::string status = textOf(drive->getValueFor(ATTR_NAME_STATUS));
        const bool moving = status == ATTR_VALUE_STATUS_EXPANDING || status == ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION;
        const std::string layout = textOf(drive->getValueFor(ATTR_NAME_RAID)) + "|" +
                                   textOf(drive->getValueFor(ATTR_NAME_STRIPE_SIZE)) + "|" +
                                   textOf(drive->getValueFor(ATTR_NAME_USEABLE_BLOCKS)) + (moving ? "|moving" : "");
        drives[Conversion::toNumber<unsigned long>(drive->getValueFor(ATTR_NAME_DRIVE_NUMBER))] =
            Drive{shownNumber(drive->getValueFor(ATTR_NAME_DRIVE_NUMBER)), layout};
    }
    return drives;
}

bool CCompletionReport::Spare::operator==(const Spare& other) const {
    if (drive != other.drive) return false;
    for (const std::string& data : array)
        if (std::find(other.array.begin(), other.array.end(), data) != other.array.end()) return true;
    return array.empty() && other.array.empty();
}

CCompletionReport::SpareNote CCompletionReport::sparesBelow(const DevicePtr& scope) {
    SpareNote note;
    if (!scope.get()) return note;
    for (const DevicePtr& drive : TargetSearch::find(scope, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_PHYSICAL_DRIVE}}))
        note.drives.push_back(address(drive));
    for (const DevicePtr& array : TargetSearch::find(scope, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY}})) {
        // An array the tree alone holds, and its spares, are a plan the controller never took.
        const Schema::Array* configured = dynamic_cast<const Schema::Array*>(array.get());
        if (configured == nullptr || configured->onlyInTree()) continue;
        std::vector<std::string> data;
        for (const DevicePtr& drive : TargetSearch::associated(array, ASSOCIATION_DATA_DRIVE))
            data.push_back(address(drive));
        for (const DevicePtr& spare : TargetSearch::associated(array, ASSOCIATION_SPARE_DRIVE))
            note.spares.push_back(Spare{data, address(spare), CMFacade::deviceName(array, 0)});
    }
    return note;
}

std::vector<std::string> CCompletionReport::spareChanges(const SpareNote& from, const SpareNote& to, const char* done) {
    const auto has = [](const auto& list, const auto& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    std::vector<std::string> shownArrays;
    for (const Spare& spare : from.spares)
        if (!has(shownArrays, spare.shownArray)) shownArrays.push_back(spare.shownArray);
    std::vector<std::string> sentences;
    for (const std::string& shownArray : shownArrays) {
        std::vector<std::string> drives;
        for (const Spare& spare : from.spares)
            if (spare.shownArray == shownArray && !has(to.spares, spare) && has(to.drives, spare.drive))
                drives.push_back(std::string(CliWord::physicaldrive) + " " + spare.drive);
        if (!drives.empty()) sentences.push_back(CompletionLine::sentence(drives, done + shownArray));
    }
    return sentences;
}

CChanges CCompletionReport::afterFailure() const {
    // Nothing that may change the hardware was sent: nothing was done, whatever a read again of the
    // same reading could not tell.
    if (!m_scope.get() || QRMCommon::WritesSoFar() == m_writesBefore) return CChanges();
    const Core::OperationReturnList returns = QRMCommon::Reread(m_scope);
    bool everyReadSucceeded = true;
    for (auto it = returns.begin(); it != returns.end(); ++it) everyReadSucceeded = everyReadSucceeded && *it;
    // A logical drive found now exists, and one no longer found is gone: a re-enumeration drops a
    // device only after a discovery of its parent that succeeded. A layout that differs was read
    // afresh: a read that fails publishes nothing.
    const Drives after = drivesBelow(m_scope);
    CChanges changes;
    for (const auto& drive : after) {
        const auto before = m_before.find(drive.first);
        if (before == m_before.end())
            changes.created.push_back(drive.second.shown);
        else if (before->second.layout != drive.second.layout)
            changes.changed.push_back(drive.second.shown);
    }
    for (const auto& drive : m_before)
        if (after.find(drive.first) == after.end()) changes.deleted.push_back(drive.second.shown);
    // The drives' roles come from the controller's reading of every logical drive and drive:
    // after any failed read, or a drive discovery could not read, they are not known.
    changes.allRead = everyReadSucceeded && allDrivesRead(m_scope);
    if (changes.allRead) {
        const SpareNote spares = sparesBelow(m_scope);
        changes.more = spareChanges(spares, m_sparesBefore, "added to the spares of ");
        for (const std::string& removed : spareChanges(m_sparesBefore, spares, "removed from the spares of "))
            changes.more.push_back(removed);
    }
    return changes;
}
