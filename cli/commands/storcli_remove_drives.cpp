// The remove command's drives= form: the named drives leave the first target array, its logical
// drives laid out again on the drives that stay, optionally giving up whole parity groups. Only
// drives the shrink operation offers count; the others are left out and a note says so.
#include <cstdlib>
#include <set>

#include "cli/model/capabilitynodes.h"
#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/clirangeexpander.h"
#include "cli/words/cliwordsnames.h"
#include "cli/model/drivelistelements.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/paritygroupway.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "core/capabilityfinder.h"
#include "core/typesearch.h"
#include "text/keys.h"

namespace {

const char kUnmatchedNote[] =
    "\nNOTE: The operation succeeded however one or more drives you explicitly\n"
    "      indicated or which may have fallen within a specified range could\n"
    "      not be removed because they were either invalid, did not exist\n"
    "      within that range or the range contained drives which did not exist.\n"
    "      Use the \"show config\" command to make sure the desired drives\n"
    "      were removed.\n\n";

// A drive count of the removable-drive class; the fallback when the class does not carry it.
unsigned long figureOf(const CapabilityPtr& drives, const char* name, unsigned long fallback) {
    const std::string text = capabilityText(drives, name);
    return text.empty() ? fallback : std::strtoul(text.c_str(), nullptr, 10);
}

bool isOffered(const CapabilityPtr& drives, const DevicePtr& drive) {
    Core::CapabilityFinder finder(drives);
    finder.Add(Core::Attribute(ATTR_NAME_UNIQUE_ID, drive->getValueFor(ATTR_NAME_UNIQUE_ID)));
    return finder.find().get() != nullptr;
}

// The first count rule the number of drives breaks, reported; false when it keeps them all.
bool breaksDriveCounts(const CapabilityPtr& drives, std::size_t count) {
    // Without a step of its own, drives go one at a time; at least one must go.
    unsigned long increment = figureOf(drives, ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT, 1);
    if (increment == 0) increment = 1;
    const unsigned long maximum = figureOf(drives, ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM, 0);
    const unsigned long minimum = figureOf(drives, ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM, 1);
    if (count % increment != 0) {
        CTargetRun::fail("To shrink this array the number of physical drives added must be a multiple of " +
                         std::to_string(increment) + ".");
        return true;
    }
    if (count > maximum) {
        CTargetRun::fail("To shrink this array please select at most " + std::to_string(maximum) + " drive(s).");
        return true;
    }
    if (count < minimum) {
        CTargetRun::fail("To shrink this array please select at least " + std::to_string(minimum) + " drive(s).");
        return true;
    }
    return false;
}

// What a remove drives= line asks for once its parameters are taken.
struct ShrinkRequest {
    std::string parityWord;
    // The expanded drives= list.
    std::string drives;
};

// Parse and check: the parameters taken, none left over, the list expanded, an array targeted and
// something named.
bool takeShrinkRequest(const std::vector<DevicePtr>& targets, CParamList& params, const std::string& commandLine,
                       CLIPrinter& printer, ShrinkRequest& request) {
    bool stop = false;
    request.parityWord = CLI_HELPERS::popValue(params, CliWord::modifyparitygroups, CliWord::defaultValue);
    const std::string drivesText = CLI_HELPERS::popValue(params, CliWord::drives, "");
    if (CParamChecks::isExtraneousParams(params, commandLine, printer)) stop = true;
    request.drives = CRangeExpander::expandDriveNumbers(drivesText, CTargetRun::fail);
    if (!CError::isOK()) return false;
    if (targets.empty() || !CMFacade::isTargetType(targets.front(), ATTR_VALUE_TYPE_ARRAY)) {
        CTargetRun::fail(CliMessage::arrayTarget);
        stop = true;
    }
    if (!stop && request.drives.empty()) {
        CTargetRun::fail(CliMessage::removeUsage);
        stop = true;
    }
    return !stop;
}

// Decide: the listed drives the way offers for removal, each once in list order; whether some
// element matched none.
std::vector<DevicePtr> matchOfferedDrives(const DevicePtr& array, const std::string& drives,
                                          const CapabilityPtr& removable, bool& unmatched) {
    const DevicePtr root = driveSearchRoot(array);
    // A drive named twice leaves once, and counts once.
    std::vector<DevicePtr> matched;
    std::set<std::string> seen;
    unmatched = false;
    // The drives are looked up in one walk of the tree, which holds still meanwhile.
    const Core::TypeSearch::Pass lookups;
    for (const CDriveElement& element : driveElements(drives)) {
        const DevicePtr drive = CMFacade::findDrive(root, element.parts, false);
        if (!drive.get() || !isOffered(removable, drive)) {
            unmatched = true;
            continue;
        }
        if (seen.insert(attributeText(drive, ATTR_NAME_UNIQUE_ID)).second) matched.push_back(drive);
    }
    return matched;
}

// Perform: the way first, then the drives, since the drives are offered within the way.
Core::OperationReturn performShrink(const DevicePtr& array, const OperationPtr& operation,
                                    const std::string& shrinkType, const std::vector<DevicePtr>& drives) {
    operation->ClearArgumentList();
    operation->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                           Core::Attribute(ATTR_NAME_SHRINK_TYPE, shrinkType.c_str())));
    for (const DevicePtr& drive : drives)
        operation->SetArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::ACTION_SET,
            Core::Attribute(ATTR_NAME_UNIQUE_ID, drive->getValueFor(ATTR_NAME_UNIQUE_ID))));
    const Core::OperationReturn result = array->perform(operation);
    CTargetRun::ended(result);
    return result;
}

}  // namespace

void StorageCLI::ExecuteShrinkArrayCommand() {
    ShrinkRequest request;
    if (!takeShrinkRequest(m_targets, m_params, m_commandLine, m_printer, request)) return;
    const DevicePtr array = CMFacade::array(m_targets.front());
    if (!array->hasOperation(OPERATION_WRITE_SHRINK_ARRAY)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    const OperationPtr operation = array->getOperation(OPERATION_WRITE_SHRINK_ARRAY);
    const std::string shrinkType = shrinkTypeFor(request.parityWord);
    const CapabilityPtr removable =
        drivesOfParityGroupWay(array, operation, ATTR_NAME_SHRINK_TYPE, shrinkType, request.parityWord, m_printer);
    if (!removable.get()) return;
    bool unmatched = false;
    const std::vector<DevicePtr> matched = matchOfferedDrives(array, request.drives, removable, unmatched);
    if (breaksDriveCounts(removable, matched.size())) return;
    if (performShrink(array, operation, shrinkType, matched) && unmatched) m_printer.print(kUnmatchedNote);
}
