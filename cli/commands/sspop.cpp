/*
 * Controls which host adapters are given access to a logical drive, switches that control on or
 * off, and sets the connection names and host modes of initiators. Adapter lists come in as typed:
 * keywords are resolved, connection names are expanded to ids, and ids are matched to the spelling
 * the initiators store, since initiators are looked up by that spelling. The changes are then
 * written as arguments of an operation that the logical drive, the initiator or the device holding
 * the state offers. Validation has to come before SSP, which does not check the target or the
 * state itself.
 */
#include "cli/commands/sspop.h"

#include <algorithm>
#include <set>

#include "cli/base/clierror.h"
#include "cli/base/cliformatter.h"
#include "cli/targets/writinglinereenumeratepredicate.h"
#include "cli/words/clihelpers.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/model/drivelistelements.h"
#include "cli/report/target_run.h"
#include "common/compoundlist.h"
#include "core/devicefinder.h"
#include "modules/qrmcommon.h"
#include "storage/discovery_support.h"
#include "text/keys.h"

namespace {

// Punctuation a connection name may hold besides letters and digits. The last character is a
// space, so blanks are accepted too.
const char kNameCharacters[] = "!@#*_()+\\:./,- ";

// The list keeps the order in which its items first appeared.
void addOnce(CIdList& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

bool contains(const CIdList& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A device without a parent stands in for it, so callers get a place to search below in either
// case.
DevicePtr parentOf(const DevicePtr& device) { return device->hasParent() ? device->pParent() : device; }

// Both attributes have to match. The id is expected as the initiator stores it, which is the form
// getPaddedAdapterId returns, and the result is empty when there is no such initiator.
DevicePtr initiatorBelow(const DevicePtr& device, const std::string& adapterId) {
    Core::DeviceFinder finder(device);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_INITIATOR));
    finder.Add(Core::Attribute(ATTR_NAME_INITIATOR_ID, adapterId.c_str()));
    return finder.find(Core::DeviceFinder::DOWN);
}

// The ranges are compared directly, so the answer does not depend on the locale. Bytes outside
// ASCII are refused, and with them accented letters in UTF-8.
bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::string(kNameCharacters).find(c) != std::string::npos);
}

// False, with the error of a failed operation, when discovery could not read all that the device's
// storage system shows of its presentation: nothing may be decided or written from it.
bool presentationRead(const DevicePtr& device) {
    const DevicePtr storageSystem = CMFacade::storagesystem(device);
    if (!storageSystem.get() || !DiscoverySupport::presentationNotAllRead(*storageSystem)) return true;
    CTargetRun::fail(CliMessage::operationFailed);
    return false;
}

// Refuses a presentation change with the reason, or with the error of a failed operation when the
// reason may come from a failed read: a storage system that shows a presentation state offers its
// presentation operations only while a drive of it is known to work, so with its drives not all
// read a missing operation tells nothing.
void logRefusal(const DevicePtr& device, const char* reason) {
    const DevicePtr storageSystem = CMFacade::storagesystem(device);
    // All three conditions are needed: once the drives are all read, or the operation is offered,
    // the caller's reason is reported as it stands.
    const bool unknown = storageSystem->hasAttribute(ATTR_NAME_SSP_STATE) &&
                         !storageSystem->hasOperation(OPERATION_WRITE_MANAGE_SSP_STATE) &&
                         !allDrivesRead(storageSystem);
    CTargetRun::fail(unknown ? CliMessage::operationFailed : reason);
}

// The action travels with the argument, so one operation can carry removals and additions side by
// side.
void setOne(const OperationPtr& operation, Core::DeviceOperation::EnAction action, const char* name,
            const std::string& value) {
    operation->SetArgument(Core::DeviceOperation::Argument(action, Core::Attribute(name, value.c_str())));
}

}  // namespace

// Removes blanks only, not tabs. For "ab  " the last other character is at index 1, so two
// characters are kept; a text of blanks alone becomes empty.
std::string StripTrailingWS(const std::string& text) {
    const std::string::size_type last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Both lists are kept as typed, because whether an item is a keyword, a name or an id can be told
// only against the initiators of a device.
CSSPOp::CSSPOp(const std::string& mask, const std::string& unmask, std::ostream* out)
    : CPerformOp(out), m_printer(out), m_mask(mask), m_unmask(unmask) {}

bool CSSPOp::getDeviceOp(DevicePtr device, OperationPtr&) {
    if (validate(device)) SSP(device);
    // False in either case: a refusal has been reported, or SSP has performed its own operation,
    // and the base must not perform another.
    return false;
}

// Stops at the first check that fails, so one reason is reported. The reading of the presentation
// is checked before the operations and the state, because a missing operation means nothing after
// an incomplete reading.
bool CSSPOp::validate(const DevicePtr& device) {
    if (!CMFacade::isTargetType(device, ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
        CTargetRun::fail(CliMessage::logicalDriveTarget);
        return false;
    }
    if (!presentationRead(device)) return false;
    const DevicePtr storageSystem = CMFacade::storagesystem(device);
    // Either the storage system or the logical drive may offer the state operation; the device is
    // refused only when neither does.
    if (!storageSystem->hasOperation(OPERATION_WRITE_MANAGE_SSP_STATE) &&
        !device->hasOperation(OPERATION_WRITE_MANAGE_SSP_STATE)) {
        logRefusal(device, CliMessage::notSupported);
        return false;
    }
    if (!isSSPEnabled(CMFacade::controller(device))) {
        logRefusal(device, CliMessage::sspNotEnabled);
        return false;
    }
    if (!device->hasOperation(OPERATION_WRITE_MANAGE_SSP_ACL) &&
        !storageSystem->hasOperation(OPERATION_WRITE_MANAGE_SSP_ACL)) {
        CTargetRun::fail(CliMessage::notSupported);
        return false;
    }
    return true;
}

bool CSSPOp::SSP(const DevicePtr& logicalDrive) {
    const DevicePtr storageSystem = CMFacade::storagesystem(logicalDrive);
    const CIdList masked = selectedAdapterIDList(storageSystem, true);
    const CIdList unmasked = selectedAdapterIDList(storageSystem, false);
    // The access list is written through the logical drive, so the drive must offer the operation
    // itself. Validation also passes when only the storage system offers it.
    if (!logicalDrive->hasOperation(OPERATION_WRITE_MANAGE_SSP_ACL)) {
        CTargetRun::fail(CliMessage::notSupported);
        return true;
    }
    const OperationPtr operation = logicalDrive->getOperation(OPERATION_WRITE_MANAGE_SSP_ACL);
    operation->ClearArgumentList();
    // Masked adapters become removals and unmasked ones additions in the same operation, so both
    // changes reach the controller in a single perform.
    for (const auto& change : {std::make_pair(&masked, Core::DeviceOperation::ACTION_REMOVE),
                               std::make_pair(&unmasked, Core::DeviceOperation::ACTION_ADD)}) {
        for (const std::string& id : *change.first) {
            // The operation names an initiator by its unique id, not by the adapter id the user
            // knows, hence the lookup. An id without an initiator adds no argument.
            const DevicePtr initiator = initiatorBelow(storageSystem, id);
            if (initiator.get())
                setOne(operation, change.second, ATTR_NAME_UNIQUE_ID, attributeText(initiator, ATTR_NAME_UNIQUE_ID));
        }
    }
    // With nothing selected there is nothing to perform. This is also where the command ends when
    // its only list held an unknown adapter, which has been reported by then.
    if (masked.empty() && unmasked.empty()) {
        operation->ClearArgumentList();
        return true;
    }
    CTargetRun::ended(logicalDrive->perform(operation));
    if (hasAttributeValue(CMFacade::controller(logicalDrive), ATTR_NAME_CONTROLLER_NAME,
                          ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS))
        m_printer.print(
            warningText("Note: In an active-active configuration, access for all Local-Online adapter "
                        "IDs should be set identically to allow the Operating System to access all "
                        "Logical Drives correctly."));
    return true;
}

// The state is read from the device when it shows one, otherwise from its storage system. A holder
// that shows the state as enabled but does not offer the operation counts as not enabled.
bool CSSPOp::isSSPEnabled(const DevicePtr& device) {
    if (!device.get()) return false;
    const DevicePtr holder = device->hasAttribute(ATTR_NAME_SSP_STATE) ? device : CMFacade::storagesystem(device);
    return holder->hasOperation(OPERATION_WRITE_MANAGE_SSP_STATE) &&
           hasAttributeValue(holder, ATTR_NAME_SSP_STATE, ATTR_VALUE_SSP_STATE_ENABLED);
}

void CSSPOp::EnableSSP(const DevicePtr& device, bool enable) {
    if (!device.get() || !presentationRead(device)) return;
    const DevicePtr controller = CMFacade::controller(device);
    const bool offered = device->hasOperation(OPERATION_WRITE_MANAGE_SSP_STATE);
    // Without the operation presentation counts as not enabled and cannot be changed: off is done
    // already unless the device shows it on.
    const bool done = offered
                          ? enable == isSSPEnabled(device)
                          : !enable && !hasAttributeValue(device, ATTR_NAME_SSP_STATE, ATTR_VALUE_SSP_STATE_ENABLED);
    // Without the operation, a request to switch off ends here silently unless the device shows
    // the state as enabled; a request to switch on goes on and is refused below.
    if (done) return;
    // The comparison above may have been answered by the storage system, but the state is written
    // only to a device that shows it itself.
    if (!device->hasAttribute(ATTR_NAME_SSP_STATE)) {
        CTargetRun::fail(CliMessage::incorrectDevice);
        return;
    }
    if (!offered) {
        logRefusal(device, CliMessage::notSupported);
        return;
    }
    const OperationPtr operation = device->getOperation(OPERATION_WRITE_MANAGE_SSP_STATE);
    operation->ClearArgumentList();
    setOne(operation, Core::DeviceOperation::ACTION_SET, ATTR_NAME_SSP_STATE,
           enable ? ATTR_VALUE_SSP_STATE_ENABLED : ATTR_VALUE_SSP_STATE_DISABLED);
    CTargetRun::ended(device->perform(operation));
    if (!controller.get()) return;
    // The result of the change is not consulted, so the controller is read again after a failure
    // as well.
    QRMCommon::Reread(controller, WritingLineReenumeratePredicate());
}

// Searches below the device's parent, so a controller also yields the ids found under its
// siblings. An id shared by several initiators is listed once.
CIdList CSSPOp::adapterIDList(const DevicePtr& device) {
    CIdList ids;
    for (const DevicePtr& initiator : CMFacade::initiatorList(parentOf(device)))
        addOnce(ids, attributeText(initiator, ATTR_NAME_INITIATOR_ID));
    return ids;
}

// Several adapters may share a connection name, so one name can give several ids. The comparison
// is with the whole name, and an empty list means that no initiator bears it.
CIdList CSSPOp::adapterIDList(const DevicePtr& device, const std::string& connectionName) {
    CIdList ids;
    for (const DevicePtr& initiator : CMFacade::initiatorList(parentOf(device)))
        if (hasAttributeValue(initiator, ATTR_NAME_CONNECTION_NAME, connectionName))
            addOnce(ids, attributeText(initiator, ATTR_NAME_INITIATOR_ID));
    return ids;
}

// Searches below the device itself, not below its parent as the id lists do.
CIdList CSSPOp::connectionNameList(const DevicePtr& device) {
    CIdList names;
    // An initiator without a name is no name: a stray comma in an adapter list must not select
    // every unnamed initiator.
    for (const DevicePtr& initiator : CMFacade::initiatorList(device))
        if (!attributeText(initiator, ATTR_NAME_CONNECTION_NAME).empty())
            addOnce(names, attributeText(initiator, ATTR_NAME_CONNECTION_NAME));
    return names;
}

// The words all and none lose their keyword meaning when an initiator bears them as its connection
// name; other items never affect the answer. With an initiator named "all", the list "all" stays
// as typed and is later expanded as a name. The quiet form serves the look at the opposite list,
// whose own call gives the warning.
bool CSSPOp::isKeywordUsable(const std::string& adapters, const DevicePtr& device, bool quiet) {
    const CIdList names = connectionNameList(device);
    bool usable = true;
    for (const std::string& item : Common::split(adapters, ",")) {
        if ((item != CliWord::all && item != CliWord::none) || !contains(names, item)) continue;
        usable = false;
        if (!quiet)
            m_printer.print(warningText(
                "\"" + item +
                "\" has been detected as an existing connection name. The adapter id(s) that map to this connection "
                "name will be targeted. If you would like to use the specified value in a keyword context, please "
                "rename all connection names with the same name as the keyword to a value not used by SSP "
                "operations."));
    }
    return usable;
}

// Works out the ids for one of the two lists, but reads the other as well, because none in one
// list selects every adapter for this one.
CIdList CSSPOp::selectedAdapterIDList(const DevicePtr& storageSystem, bool mask) {
    std::string adapters = mask ? m_mask : m_unmask;
    const std::string other = mask ? m_unmask : m_mask;
    const CIdList everyId = adapterIDList(storageSystem);
    if (isKeywordUsable(adapters, storageSystem, false)) {
        const bool otherUsable = isKeywordUsable(other, storageSystem, true);
        // For example, mask "none" with an empty unmask list: the call for unmask selects every
        // id, while the call for mask is cleared below. The opposite none also replaces ids that
        // this list names itself.
        if (adapters == CliWord::all || (otherUsable && other == CliWord::none))
            adapters = CLI_HELPERS::fuse(everyId.begin(), everyId.end(), ",");
        if (adapters == CliWord::none) adapters.clear();
    }
    CIdList selected;
    if (adapters.empty()) return selected;
    CIdList items;
    for (const std::string& item : Common::split(adapters, ",")) addOnce(items, item);
    // Names have to be expanded before the ids are matched, since getPaddedAdapterId knows only
    // ids and would find nothing for a name.
    convertNaming(storageSystem, items);
    for (const std::string& item : items) {
        const std::string stored = getPaddedAdapterId(storageSystem, item);
        // One unknown item empties this whole selection, including the ids already matched.
        if (stored.empty()) {
            CTargetRun::fail("The adapterid " + item + " was not found. SSP operation was not performed.");
            return CIdList();
        }
        // Duplicates are dropped a second time because items that differ only in trailing blanks
        // match the same stored id.
        addOnce(selected, stored);
    }
    return selected;
}

// Replaces each connection name in the list by the ids of its adapters, appended at the end. If
// "hostA" stands for ids 1 and 2, the list "hostA", "3" becomes "3", "1", "2".
void CSSPOp::convertNaming(const DevicePtr& device, CIdList& list) {
    const CIdList names = connectionNameList(device);
    // Each name is expanded once: names and ids that point at each other must not loop forever.
    std::set<std::string> expanded;
    // The search starts anew after each replacement, because an appended id may itself be a
    // connection name. A name equal to its own adapter's id is removed, added back as an id and
    // then left alone, as it is already in the expanded set.
    for (;;) {
        const auto name = std::find_if(list.begin(), list.end(), [&](const std::string& item) {
            return contains(names, item) && expanded.count(item) == 0;
        });
        if (name == list.end()) return;
        // Copied because erasing the item invalidates the iterator, and the text is still needed
        // to find the ids.
        const std::string element = *name;
        expanded.insert(element);
        list.erase(name);
        for (const std::string& id : adapterIDList(device, element)) addOnce(list, id);
    }
}

// Trailing blanks are ignored on both sides, but the stored spelling is returned: "50AB" finds a
// stored "50AB  " and gives it back with its blanks. An empty result tells the callers that the id
// is unknown.
std::string CSSPOp::getPaddedAdapterId(const DevicePtr& device, const std::string& adapterId) {
    const std::string wanted = StripTrailingWS(adapterId);
    for (const std::string& stored : adapterIDList(device))
        if (StripTrailingWS(stored) == wanted) return stored;
    return std::string();
}

// The steps are chained through CError: once an error is set, the later checks add no report and
// the name is not written.
void CSSPOp::SetConnectionName(const DevicePtr& controller, const std::string& adapterId, const std::string& name) {
    if (!controller.get() || !presentationRead(controller)) return;
    const DevicePtr parent = parentOf(controller);
    if (!isSSPEnabled(parent)) logRefusal(parent, CliMessage::sspNotEnabled);
    // Only the first unacceptable character is reported. An empty name has none and goes on as a
    // request to remove the name.
    for (char c : name) {
        if (!CError::isOK()) break;
        if (!isNameCharacter(c))
            CTargetRun::fail(std::string("Syntax error at '") + c + "' is not a valid connectionname character.");
    }
    const std::string stored = getPaddedAdapterId(controller, adapterId);
    if (CError::isOK() && stored.empty())
        CTargetRun::fail("The adapter id was not found. Therefore the connection name was not changed.");
    if (CError::isOK() && hasHostMode(controller, stored) && name.empty())
        CTargetRun::fail(
            "The connectionname cannot be removed when the hostmode has a non-default value. To restore the "
            "default hostmode type: <controller> modify ai=<adapterid> hostmode=\"Default\".");
    if (!CError::isOK()) return;
    // The search starts at the parent because the stored id was also found there.
    const DevicePtr initiator = initiatorBelow(parent, stored);
    if (!initiator.get() || !initiator->hasOperation(OPERATION_WRITE_MANAGE_CONNECTION_NAME)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    const OperationPtr operation = initiator->getOperation(OPERATION_WRITE_MANAGE_CONNECTION_NAME);
    operation->ClearArgumentList();
    setOne(operation, Core::DeviceOperation::ACTION_SET, ATTR_NAME_CONNECTION_NAME, name);
    CTargetRun::ended(initiator->perform(operation));
}

// The id must be in its stored form, as it is compared exactly. The first initiator with that id
// that shows a host mode decides; an empty mode and "Default" both count as none.
bool CSSPOp::hasHostMode(const DevicePtr& controller, const std::string& storedId) {
    for (const DevicePtr& initiator : CMFacade::initiatorList(parentOf(controller))) {
        if (attributeText(initiator, ATTR_NAME_INITIATOR_ID) != storedId ||
            !initiator->hasAttribute(ATTR_NAME_HOST_MODE))
            continue;
        const std::string mode = attributeText(initiator, ATTR_NAME_HOST_MODE);
        return !mode.empty() && mode != "Default";
    }
    return false;
}

void CSSPOp::SetHostModes(const DevicePtr& controller, const std::string& specifier, const std::string& hostMode) {
    if (!presentationRead(controller)) return;
    bool stop = false;
    if (!CMFacade::isTargetType(controller, ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
        CTargetRun::fail(CliMessage::controllerTarget);
        stop = true;
    }
    // Tested even when the target type was wrong, so both refusals can be raised before the
    // command stops.
    if (!isSSPEnabled(controller)) {
        logRefusal(controller, CliMessage::sspNotEnabled);
        stop = true;
    }
    if (stop) return;
    CIdList ids;
    for (const std::string& item : Common::split(specifier, ",")) {
        // An item is tried as an id first and as a connection name only when no id matches. In the
        // mask lists it is the other way round: there names are expanded first.
        const std::string stored = getPaddedAdapterId(controller, item);
        if (!stored.empty()) {
            addOnce(ids, stored);
            continue;
        }
        const CIdList named = adapterIDList(controller, item);
        if (named.empty()) CTargetRun::fail("Specifier " + item + " was not found. Could not change hostmode.");
        for (const std::string& id : named) addOnce(ids, id);
    }
    // Kept in the same order as ids, because the loop below pairs the two by index.
    std::vector<std::pair<DevicePtr, std::string>> hosts;
    for (const std::string& id : ids)
        hosts.emplace_back(initiatorBelow(parentOf(controller), id), "the host mode of " + StripTrailingWS(id));
    CTargetRun run(hosts, TargetReadings::presented(TargetReadings::attributes({ATTR_NAME_HOST_MODE})));
    for (size_t i = 0; i < ids.size(); ++i) {
        // Held in a variable so that it lasts until SetHostMode has returned; an unnamed temporary
        // would be destroyed before that call.
        const CTargetRun::Step step = run.take(hosts[i].first);
        SetHostMode(controller, ids[i], hostMode);
    }
}

void CSSPOp::SetHostMode(const DevicePtr& controller, const std::string& storedId, const std::string& hostMode) {
    if (!CMFacade::isTargetType(controller, ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        CTargetRun::fail(CliMessage::controllerTarget);
    // An error that was already set when the method was entered also ends it here.
    if (!CError::isOK()) return;
    const DevicePtr initiator = initiatorBelow(parentOf(controller), storedId);
    if (!initiator.get()) {
        CTargetRun::fail("The adapter id was not found. Could not change hostmode.");
        return;
    }
    if (!initiator->hasOperation(OPERATION_WRITE_MANAGE_HOST_MODE)) {
        CTargetRun::fail("This controller does not have host mode modification capability.");
        return;
    }
    const OperationPtr operation = initiator->getOperation(OPERATION_WRITE_MANAGE_HOST_MODE);
    const std::string options = CMFacade::capOptionsEx(initiator, operation, ATTR_NAME_HOST_MODE);
    // A query has to be answered before the check below, which would treat the query word as a
    // host mode. It lists the options of this initiator and writes nothing.
    if (hostMode == CliWord::query) {
        m_printer.print_ln(options);
        return;
    }
    if (!CMFacade::hasCapOption(initiator, operation, ATTR_NAME_HOST_MODE, hostMode)) {
        CTargetRun::fail(CMFacade::capError(controller, ATTR_NAME_HOST_MODE, hostMode), options);
        return;
    }
    // Cleared so that the host mode is the only argument the initiator is handed.
    operation->ClearArgumentList();
    setOne(operation, Core::DeviceOperation::ACTION_SET, ATTR_NAME_HOST_MODE, hostMode);
    const Core::OperationReturn result = initiator->perform(operation);
    // A host mode the return names was set before the failure: the initiator counts as changed.
    CTargetRun::ended(result, CChanges(), result.hasAttribute(ATTR_NAME_HOST_MODE));
}
