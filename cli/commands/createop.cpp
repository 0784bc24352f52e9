/*
 * Creates a logical drive, first making an array for it when the target is a controller and the
 * drives call for one. getDeviceOp() runs the drive type check, arraySetup() and ldSetup() in that
 * order, and a step that returns false keeps the later ones from running. arraySetup() replaces
 * the target with the new or existing array, on which ldSetup() then works. Two flags record what
 * has been created, so that an array made here is deleted again when no logical drive came of it.
 */
#include "cli/commands/createop.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/base/cliformatter.h"
#include "cli/targets/writinglinereenumeratepredicate.h"
#include "cli/words/cliwordsnames.h"
#include "cli/report/completion_report.h"
#include "cli/model/drivelistelements.h"
#include "cli/report/target_run.h"
#include "cli/model/target_search.h"
#include "cli/words/vocabulary.h"
#include "common/conversion.h"
#include "core/devicefinder.h"
#include "modules/qrmcommon.h"
#include "text/keys.h"
#include "cli/words/clihelpers.h"

namespace {

const char kDrivesUnusable[] =
    "One or more drives specified are currently in a state that is preventing the operation from completing. Use "
    "the \"show\" command to check the status of the drives you are attempting to use.";

DevicePtr findBelow(const DevicePtr& device, std::initializer_list<std::pair<const char*, std::string>> criteria) {
    Core::DeviceFinder finder(device);
    for (const auto& criterion : criteria) finder.Add(Core::Attribute(criterion.first, criterion.second.c_str()));
    return finder.find(Core::DeviceFinder::DOWN);
}

using CLI_HELPERS::textOf;

// The arrays below a device by the text of their number, each the first the downward search
// meets: one walk of the controller instead of one per array looked up.
typedef std::unordered_map<std::string, DevicePtr> ArraysByNumber;
ArraysByNumber arraysByNumber(const DevicePtr& device) {
    // emplace() leaves an entry that is already present untouched, which is what keeps the first
    // array met for a number.
    ArraysByNumber byNumber;
    for (const DevicePtr& array : TargetSearch::find(device, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY}}))
        if (array->hasAttribute(ATTR_NAME_ARRAY_NUMBER))
            byNumber.emplace(attributeText(array, ATTR_NAME_ARRAY_NUMBER), array);
    return byNumber;
}

std::set<std::string> dataDrivesOf(const DevicePtr& array) {
    // Unique ids in a set let two groups of drives be compared by value, whatever order the drives
    // come in.
    std::set<std::string> held;
    for (const DevicePtr& member : TargetSearch::associated(array, ASSOCIATION_DATA_DRIVE))
        held.insert(attributeText(member, ATTR_NAME_UNIQUE_ID));
    return held;
}

// An array without logical drives whose data drives are exactly the drives given, none of which
// another array below the scope holds.
bool madeOfExactly(const DevicePtr& array, const std::vector<DevicePtr>& drives, const DevicePtr& scope) {
    // The pointer is empty when the search for the new array found nothing. An array that already
    // carries a logical drive cannot be the one just created.
    if (!array.get() || findBelow(array, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_LOGICAL_DRIVE}}).get()) return false;
    std::set<std::string> named;
    for (const DevicePtr& drive : drives) named.insert(attributeText(drive, ATTR_NAME_UNIQUE_ID));
    // Set equality refuses a missing drive as well as an extra one: with drives 1, 2 and 3 named,
    // an array of 1 and 2 fails, and so does one of 1 to 4.
    if (dataDrivesOf(array) != named) return false;
    for (const DevicePtr& other : TargetSearch::find(scope, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY}})) {
        // The scope's list includes the array itself, which would otherwise clash with its own
        // drives.
        if (other == array) continue;
        for (const std::string& held : dataDrivesOf(other))
            if (named.count(held)) return false;
    }
    return true;
}

// The drives as array members: each usable and all of one interface, the asked type when one
// was given. False, the reason reported, otherwise.
bool membersOf(const std::vector<DevicePtr>& drives, const std::string& driveType, std::vector<DevicePtr>& members) {
    std::string firstInterface;
    for (const DevicePtr& drive : drives) {
        // The pointer is tested first, so that an empty entry in the list counts as unusable
        // before its attributes are read.
        const bool usable = drive.get() && drive->hasAttribute(ATTR_NAME_INTERFACE) &&
                            hasAttributeValue(drive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) &&
                            hasAttributeValue(drive, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
        if (!usable) {
            CTargetRun::fail(kDrivesUnusable);
            return false;
        }
        const std::string interfaceType = attributeText(drive, ATTR_NAME_INTERFACE);
        // Without an asked type the first drive sets the interface for the rest: sas, sas, sata
        // fails at the third. With an asked type even the first drive has to match it.
        if ((!firstInterface.empty() && interfaceType != firstInterface) ||
            (!driveType.empty() && interfaceType != driveType)) {
            CTargetRun::fail(
                "The array could not be created because drives of differing types were specified (e.g. you "
                "can't mix sas and sata, etc). Use the \"drivetype\" parameter to specify drive type.");
            return false;
        }
        firstInterface = interfaceType;
        // Drives accepted before a failure stay in the list, so the caller must not use it after a
        // false return.
        members.push_back(drive);
    }
    return true;
}

// The array created from the members. The new array joins the tree from the hardware's answers,
// read afresh unless nothing was written since this command line read them.
Core::OperationReturn performCreateArray(const DevicePtr& scope, const OperationPtr& operation,
                                         const std::vector<DevicePtr>& members) {
    // Arguments left from an earlier use of the operation would otherwise join this drive list.
    operation->ClearArgumentList();
    for (const DevicePtr& drive : members) {
        // The drives are named to the operation by unique id alone, so one without an id is left
        // out.
        if (!drive->hasAttribute(ATTR_NAME_UNIQUE_ID)) continue;
        operation->SetArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::ACTION_SET,
            Core::Attribute(ATTR_NAME_UNIQUE_ID, drive->getValueFor(ATTR_NAME_UNIQUE_ID))));
    }
    const Core::OperationReturn result = scope->perform(operation);
    CTargetRun::ended(result);
    // This has to precede the return, since CreateArray() looks for the new array in the tree
    // straight afterwards. It runs after a failed creation too.
    QRMCommon::Reread(scope, WritingLineReenumeratePredicate());
    return result;
}

// The smallest logical drive number on the array; false when it holds none.
bool smallestLogicalDriveOn(const DevicePtr& array, unsigned& smallest) {
    bool hasDrives = false;
    for (const DevicePtr& child : Common::getChildren(array, ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
        if (!child->hasAttribute(ATTR_NAME_DRIVE_NUMBER)) continue;
        // The numbers are compared as integers, because as text "10" would sort before "9".
        const unsigned number = Conversion::toNumber<unsigned>(child->getValueFor(ATTR_NAME_DRIVE_NUMBER));
        // The first number is taken as it is, so the caller's initial value never takes part: 5,
        // 2, 7 gives 2. When no child has a number the caller's variable is left unchanged.
        smallest = hasDrives ? std::min(smallest, number) : number;
        hasDrives = true;
    }
    return hasDrives;
}

// A new logical drive numbered below one of an earlier array renames the array letters.
void warnOfRenamedLetters(const DevicePtr& array, unsigned short arrayNumber, const Core::OperationReturn& result,
                          CLIPrinter& printer) {
    // Array number 0 has no earlier array to compare with, and a result without a drive number
    // gives nothing to compare. The parent is needed to reach the neighbouring arrays.
    if (arrayNumber == 0 || !result.hasAttribute(ATTR_NAME_DRIVE_NUMBER) || !array->hasParent()) return;
    const unsigned newDrive = Conversion::toNumber<unsigned>(result.getValueFor(ATTR_NAME_DRIVE_NUMBER));
    const ArraysByNumber earlierArrays = arraysByNumber(array->pParent());
    // The index is signed so that the loop can end below 0. For array 2 and new drive 3, an array
    // 1 whose smallest drive is 5 triggers the warning, while one holding drives 1 and 5 does not.
    for (int earlier = arrayNumber - 1; earlier >= 0; --earlier) {
        const ArraysByNumber::const_iterator found = earlierArrays.find(std::to_string(earlier));
        const DevicePtr other = found == earlierArrays.end() ? DevicePtr() : found->second;
        unsigned smallest = 0;
        if (smallestLogicalDriveOn(other, smallest) && smallest > newDrive) {
            printer.print(warningText("Creation of this logical drive has caused array letters to become renamed."));
            // One warning covers the whole change, so the remaining arrays are not looked at.
            return;
        }
    }
}

}  // namespace

CCreateOp::CCreateOp(const std::string& raid, const std::string& parityGroups, const std::string& stripeSize,
                     const std::string& sectors, const std::string& size, const std::string& accelerator,
                     const std::string& drives, const std::string& unused, const std::string& driveType,
                     std::ostream* out)
    : CPerformOp(out),
      m_raid(raid),
      m_parityGroups(parityGroups),
      m_stripeSize(stripeSize),
      m_sectors(sectors),
      m_size(size),
      m_accelerator(accelerator),
      m_drives(drives),
      m_unused(unused),
      m_driveType(driveType),
      m_printer(out),
      m_createdArray(false),
      m_createdDrive(false) {}

bool CCreateOp::getDeviceOp(DevicePtr device, OperationPtr&) {
    // Cleared at the start so that an array made for an earlier target cannot lead to a deletion
    // on this one.
    m_createdArray = false;
    const DevicePtr scope = CMFacade::configurationHolder(device);
    bool goOn = m_driveType.empty() || driveTypeCheck(scope);
    // Converted after the check, because the check passes the word as it was typed to its error
    // text. From here on the member holds the form that membersOf() compares with the drives'
    // interface attribute.
    m_driveType = CMFacade::toConfigMod(ATTR_NAME_INTERFACE, m_driveType);
    DevicePtr target = device;
    goOn = goOn && arraySetup(target, true);
    m_createdDrive = false;
    // Deletion needs every one of these conditions: the logical drive failed, this run made the
    // array, the controller named no new drive, and the tree shows none on the array. A rejected
    // RAID value thus removes the new array, while an array that was there before is kept.
    if (goOn && !ldSetup(target) && m_createdArray && !m_createdDrive &&
        !findBelow(target, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_LOGICAL_DRIVE}}).get())
        DeleteArray(target);
    m_createdArray = false;
    // The result is false on every path and the operation reference is left untouched, so neither
    // tells the caller how the creation went.
    return false;
}

bool CCreateOp::driveTypeCheck(const DevicePtr& scope) {
    const std::string asked = CMFacade::toConfigMod(ATTR_NAME_INTERFACE, m_driveType);
    std::set<std::string> present;
    Core::DeviceFinder finder(scope);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    Core::DeviceList drives;
    finder.find(drives, Core::DeviceFinder::DOWN);
    for (auto it = drives.begin(); it != drives.end(); ++it)
        if ((*it)->hasAttribute(ATTR_NAME_INTERFACE)) present.insert(attributeText(*it, ATTR_NAME_INTERFACE));
    // With no interface known there is nothing to check the type against, so it passes and
    // membersOf() judges the drives later. A query goes on, to be answered that there are no
    // options.
    if (present.empty() && asked != CliWord::query) return true;

    std::string options;
    if (present.empty()) {
        options = "\n   There are no options currently available.";
    } else {
        options = "\nAvailable options are:";
        // The set gives each interface once and in sorted order, however many drives share it.
        for (const std::string& value : present)
            options += "\n   " + CliVocabulary::typedFor(ATTR_NAME_INTERFACE, value);
    }
    options += "\n";
    // A query prints the choices as ordinary output and returns false, which ends the run before
    // anything is created and without an error report.
    if (asked == CliWord::query) {
        m_printer.print_ln(options);
        return false;
    }
    if (present.count(asked) != 0) return true;
    CTargetRun::fail(CMFacade::capError(scope, ATTR_NAME_INTERFACE, m_driveType), options);
    return false;
}

bool CCreateOp::arraySetup(DevicePtr& target, bool allowExisting) {
    // A target of another type passes through unchanged, and ldSetup() then works on it directly.
    if (!CMFacade::isTargetType(target, ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) return true;
    if (target->hasParent() && CMFacade::isTargetType(target->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        target = target->pParent();
    // The default is stored in the member because the choice of error text below compares against
    // it.
    if (m_drives.empty()) m_drives = CliWord::allunassigned;
    const DevicePtr scope = CMFacade::configurationHolder(target);

    std::string message;
    bool namedUnassigned = false;
    bool rangeUnassigned = false;
    // The run's fail() is handed in as the reporter, so the check explains the fault itself and
    // this step merely ends.
    if (!listedDrivesKnown(scope, m_drives, CTargetRun::fail)) return false;
    const std::vector<DevicePtr> drives =
        CMFacade::getPDList(scope, message, m_drives, m_driveType, namedUnassigned, rangeUnassigned);
    // A message counts as failure even if some drives were returned, and it is tested before the
    // empty list because it gives the more exact reason.
    if (!message.empty()) {
        CTargetRun::fail(message);
        return false;
    }
    if (drives.empty()) {
        CTargetRun::fail(
            m_drives == CliWord::allunassigned
                ? "The specified controller does not have any unassigned physical drives on it."
                : "None of the specified physical drives where detected. Use the \"show\" command on devices "
                  "to show additional details about the configuration.");
        return false;
    }
    // Either flag sends the drives into a new array. With neither set they are taken as members of
    // an array that exists, which getArray() looks up.
    if (namedUnassigned || rangeUnassigned) {
        const DevicePtr created = CreateArray(target, drives);
        if (!created.get()) return false;
        target = created;
        // Set once the target is the new array, since the cleanup in getDeviceOp() deletes
        // whatever the target is then.
        m_createdArray = true;
        return true;
    }
    // A caller that wants new arrays only gets false here without a report; getDeviceOp() passes
    // true.
    if (!allowExisting) return false;
    // The message is known to be empty at this point, so any text in it afterwards comes from this
    // call.
    const DevicePtr existing = CMFacade::getArray(drives, message);
    if (!message.empty()) {
        CTargetRun::fail(message);
        return false;
    }
    target = existing;
    return true;
}

DevicePtr CCreateOp::CreateArray(const DevicePtr& device, const std::vector<DevicePtr>& drives) {
    const DevicePtr scope = CMFacade::configurationHolder(device);
    if (!scope.get() || !scope->hasOperation(OPERATION_WRITE_CREATE_ARRAY)) {
        CTargetRun::fail(CliMessage::notSupported);
        return DevicePtr();
    }
    const OperationPtr operation = scope->getOperation(OPERATION_WRITE_CREATE_ARRAY);
    std::vector<DevicePtr> members;
    // The drives are checked before the operation is performed, so a refusal here leaves the
    // configuration as it was.
    if (!membersOf(drives, m_driveType, members)) return DevicePtr();
    const Core::OperationReturn result = performCreateArray(scope, operation, members);
    // performCreateArray() has already passed the result to the run, so nothing is reported again.
    // Without an array number the new array could not be told from the others.
    if (!result || !result.hasAttribute(ATTR_NAME_ARRAY_NUMBER)) return DevicePtr();
    const DevicePtr created =
        findBelow(scope, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY},
                          {ATTR_NAME_ARRAY_NUMBER, textOf(result.getValueFor(ATTR_NAME_ARRAY_NUMBER))}});
    // Another writer may have taken the drives meanwhile: the logical drive goes only onto a new
    // array of exactly the drives named, never into an array the controller already had. Nothing
    // was written: a new array is the tree's alone until its first logical drive.
    if (!madeOfExactly(created, members, scope)) {
        CTargetRun::fail(kDrivesUnusable);
        return DevicePtr();
    }
    return created;
}

bool CCreateOp::ldSetup(DevicePtr& array) {
    CNameValueList logicalDrive = {{ATTR_NAME_RAID, m_raid},
                                   {ATTR_NAME_PARITY_GROUP_COUNT, m_parityGroups},
                                   {ATTR_NAME_STRIPE_SIZE, m_stripeSize},
                                   {ATTR_NAME_SECTORS, m_sectors},
                                   {ATTR_NAME_USEABLE_BLOCKS, m_size}};
    CNameValueList accelerator = {{ATTR_NAME_ARRAY_ACCELERATOR, m_accelerator}};
    // The error code is tested first, so a fault recorded earlier stops the creation even if the
    // parameters are good. Both lists must pass before the operation is performed, and the
    // accelerator's fault is the one reported if both are wrong.
    if (!CError::isOK() ||
        !CMFacade::processParams(array, OPERATION_WRITE_CREATE_LOGICAL_DRIVE, accelerator, CTargetRun::fail) ||
        !CMFacade::processParams(array, OPERATION_WRITE_CREATE_LOGICAL_DRIVE, logicalDrive, CTargetRun::fail))
        return false;

    const OperationPtr operation = array->getOperation(OPERATION_WRITE_CREATE_LOGICAL_DRIVE);
    operation->ClearArgumentList();
    CNameValueList arguments = accelerator;
    arguments.insert(arguments.end(), logicalDrive.begin(), logicalDrive.end());
    for (const auto& pair : arguments) {
        // A parameter holding the default word is not passed on, which leaves its value to the
        // operation.
        if (pair.second == CliWord::defaultValue) continue;
        operation->SetArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::ACTION_SET, Core::Attribute(pair.first.c_str(), pair.second.c_str())));
    }
    // Read before the operation runs, so the comparison uses the number the array had when the
    // drive was asked for.
    const unsigned short arrayNumber = Conversion::toNumber<unsigned short>(array->getValueFor(ATTR_NAME_ARRAY_NUMBER));
    const Core::OperationReturn result = array->perform(operation);
    // Called for a failed result as well: what counts is whether it carries a drive number, and
    // the function tests that itself.
    warnOfRenamedLetters(array, arrayNumber, result, m_printer);
    // The controller took the drive before a later step failed: it stays, and so does its array.
    CChanges changes;
    if (!result && result.hasAttribute(ATTR_NAME_DRIVE_NUMBER)) {
        // Set for this partial failure alone. A full success needs no flag, because getDeviceOp()
        // skips its cleanup when ldSetup() returns true.
        m_createdDrive = true;
        changes.created = CCompletionReport::shownNumbers(result);
    }
    CTargetRun::ended(result, changes);
    // Read after ended() has taken the result, so the answer follows the error code and not the
    // result directly.
    return CError::isOK();
}

bool CCreateOp::DeleteArray(const DevicePtr& array) {
    // An array that does not offer the delete operation is left in place without a report.
    if (!array.get() || !array->hasOperation(OPERATION_WRITE_DELETE_ARRAY)) return false;
    const OperationPtr operation = array->getOperation(OPERATION_WRITE_DELETE_ARRAY);
    operation->ClearArgumentList();
    CTargetRun::ended(array->perform(operation));
    return CError::errorCode() == 0;
}
