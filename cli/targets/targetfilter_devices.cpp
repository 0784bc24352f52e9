// The steps of target resolution after the controllers: arrays, logical drives, physical
// drives, SEPs and tape drives of the first selected device.
#include <algorithm>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/base/climessages.h"
#include "cli/show/clisort.h"
#include "cli/words/cliwordsnames.h"
#include "cli/model/drivelistelements.h"
#include "cli/targets/targetfilter.h"
#include "cli/model/target_search.h"
#include "cli/words/targetgrammar.h"
#include "core/deviceoperation.h"
#include "storage/discovery_support.h"
#include "text/keys.h"

namespace {

// The enclosure model whose SEPs the set-configuration-mode command addresses, without the
// blanks or NUL bytes that pad it to 16 characters.
constexpr char kSepProductId[] = "KDX SEP MODES";

// Only trailing padding is dropped: the 13 characters of the name followed by three blanks match,
// while a leading blank or a longer name does not. A device without a product id is compared as
// empty text and fails.
bool isModesProduct(const DevicePtr& sep) {
    std::string product =
        sep->hasAttribute(ATTR_NAME_PRODUCT_ID) ? CLI_HELPERS::textOf(sep->getValueFor(ATTR_NAME_PRODUCT_ID)) : "";
    while (!product.empty() && (product.back() == ' ' || product.back() == '\0')) product.pop_back();
    return product == kSepProductId;
}

void appendAll(std::vector<DevicePtr>& to, const std::vector<DevicePtr>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

TargetSearch::Criterion physicalDrive() { return {ATTR_NAME_TYPE, ATTR_VALUE_TYPE_PHYSICAL_DRIVE}; }
TargetSearch::Criterion unassigned() { return {ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED}; }

// The physical drives below the device that hold the association.
std::vector<DevicePtr> associatedDrives(const DevicePtr& searchRoot, const char* association) {
    // The type criterion and the association both narrow the same finder, so the association must
    // be added before the finder is run.
    Core::DeviceFinder finder = TargetSearch::finderFor(searchRoot, {physicalDrive()});
    finder.AddAssociation(association);
    return TargetSearch::run(finder);
}

// Where "all" physical drives are looked for: an array's or a controller's parent, unless that is
// the root.
DevicePtr allDrivesSearchRoot(const DevicePtr& start) {
    // The parent may be asked for its type only once hasParent() has confirmed it. A device right
    // below the root stays its own start, as starting at the root would take in the drives of
    // every other box.
    if ((CMFacade::isTargetType(start, ATTR_VALUE_TYPE_ARRAY) ||
         CMFacade::isTargetType(start, ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) &&
        start->hasParent() && !CMFacade::isTargetType(start->pParent(), ATTR_VALUE_TYPE_MOD_ROOT))
        return start->pParent();
    return start;
}

}  // namespace

// Expects word to point at the array selector and last one past the final word, so word itself
// must not equal last. The arrays found replace m_targets, and a device word after the selector is
// then resolved from the first of them.
void TargetFilter::processArray(const std::string* word, const std::string* last) {
    const std::string selector = *word;
    if (!m_targets.empty()) {
        DevicePtr start = m_targets.front();
        if (CMFacade::isTargetType(start, ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
            start = TargetSearch::storageSystemParentOr(start);
        if (selector == CliWord::all)
            m_targets = TargetSearch::find(start, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY}});
        else
            m_targets =
                TargetSearch::find(start, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY}, {ATTR_NAME_ARRAY_LABEL, selector}});
    }
    // When the firmware check refused the controller, the reason has already been shown, so no
    // second message is logged. Control then goes on with an empty list, on which each of the
    // three list steps below returns at once.
    if (m_targets.empty() && !m_firmwareRefused) {
        if (selector == CliWord::all)
            CError::log("Controller identified by \"" + m_controllerWord + "\" does not contain any arrays.", "", 1);
        else
            CError::log("Controller identified by \"" + m_controllerWord +
                            "\" does not have an array identified by \"" + selector + "\".",
                        "", 1);
        return;
    }

    const std::string* next = word + 1;
    if (next == last) return;
    // The selector is the word after the device type. If the type word ends the command, next + 1
    // equals last and must not be read, so an empty selector is passed on.
    const std::string deviceSelector = next + 1 != last ? *(next + 1) : std::string();
    if (*next == CliWord::logicaldrive) {
        processLDList(deviceSelector);
        // The logical drive selector has to be the last word. Anything after it is a syntax error,
        // and the targets just selected are dropped so that the command has nothing to act on.
        if (next + 2 < last) {
            CError::log(CliMessage::syntaxErrorAt(CliWord::logicaldrive), "", 1);
            m_targets.clear();
        }
    } else if (*next == CliWord::physicaldrive) {
        // The array's selector goes along because a search for all drives starts at the array's
        // parent and has to be narrowed to the array again.
        processPDList(deviceSelector, selector);
    } else if (*next == CliWord::tapedrive) {
        processTDList(deviceSelector);
    } else {
        CError::log(CliMessage::invalidTarget(*next), "", 1);
    }
}

// Replaces the first target with its logical drives and returns whether there were any. An empty
// list on entry returns false without a message.
bool TargetFilter::processLDList(const std::string& word) {
    if (m_targets.empty()) return false;
    DevicePtr start = m_targets.front();
    // A device that is neither marked local nor an array is searched from its parent, so logical
    // drives that hang beside it are found too. An array stays the start, which limits the result
    // to what is below that array.
    if (!hasAttributeValue(start, ATTR_NAME_LOCATION, ATTR_VALUE_LOCATION_LOCAL) &&
        !CMFacade::isTargetType(start, ATTR_VALUE_TYPE_ARRAY) && start->hasParent())
        start = start->pParent();
    if (word == CliWord::all)
        m_targets = TargetSearch::find(start, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_LOGICAL_DRIVE}});
    else
        m_targets = TargetSearch::find(start, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_LOGICAL_DRIVE},
                                               {ATTR_NAME_DRIVE_NUMBER, CMFacade::toZeroIndex(word)}});
    if (!m_targets.empty()) return true;
    if (word == CliWord::all)
        CError::log("The specified device does not have any logical drives.", "", 1);
    else
        CError::log("The specified device does not have a logicaldrive identified by \"" + word + "\"", "", 1);
    return false;
}

// Takes three forms of word: the unassigned drives, all drives, or one drive address. arrayWord
// has an effect only in the second form. The first target is copied to start because m_targets is
// overwritten before the check for unread drives needs it.
bool TargetFilter::processPDList(const std::string& word, const std::string& arrayWord) {
    if (m_targets.empty()) return false;
    const DevicePtr start = m_targets.front();
    if (word == CliWord::allunassigned) {
        m_targets = TargetSearch::find(start, {physicalDrive(), unassigned()});
    } else if (word == CliWord::all) {
        selectAllDrives(allDrivesSearchRoot(start), arrayWord);
    } else {
        // The address is put in upper case and split at its colons, so "1i:1:2" is looked up as
        // "1I", "1" and "2". No match leaves the list empty, which leads to the message at the
        // end.
        const DevicePtr drive = CMFacade::findDrive(start, CLI_HELPERS::cli_split(upperCase(word), true, ':'), false);
        m_targets.clear();
        if (drive.get()) m_targets.push_back(drive);
    }
    // A command that writes to every drive must not leave out those discovery could not read.
    if (m_lockControllers && !drivesToPickFromKnown(start, word, CError::report)) {
        // This comes before the messages about missing drives, so that a drive which merely could
        // not be read is not reported as absent. Drives already found are dropped too, since the
        // list may be incomplete.
        m_targets.clear();
        return false;
    }

    if (!m_targets.empty()) return true;
    if (word == CliWord::all)
        CError::log("The specified controller does not have any physical drives on it.", "", 1);
    else
        CError::log("The specified controller does not have any physical drives identified by '" + word + "'", "", 1);
    return false;
}

// With an array word, every drive below the search root is collected and then filtered by
// SetPDTargetDevice. Without one, the list is built group by group.
void TargetFilter::selectAllDrives(const DevicePtr& searchRoot, const std::string& arrayWord) {
    m_arrayWord = arrayWord;
    if (!arrayWord.empty()) {
        m_targets = TargetSearch::find(searchRoot, {physicalDrive()});
        SetPDTargetDevice(arrayWord);
        return;
    }
    // The order of the groups is the order of the resulting list: spares, transient data drives,
    // unassigned drives, then data drives. Spares are gathered only through arrays that are direct
    // children of the search root.
    m_targets.clear();
    for (Core::DeviceIterator it = searchRoot->beginChild(); it != searchRoot->endChild(); ++it) {
        if (CMFacade::isTargetType(*it, ATTR_VALUE_TYPE_ARRAY))
            appendAll(m_targets, TargetSearch::associated(*it, ASSOCIATION_SPARE_DRIVE));
    }
    appendAll(m_targets, associatedDrives(searchRoot, ASSOCIATION_TRANSIENT_DATA_DRIVE));
    appendAll(m_targets, TargetSearch::find(searchRoot, {physicalDrive(), unassigned()}));
    appendAll(m_targets, associatedDrives(searchRoot, ASSOCIATION_DATA_DRIVE));
}

// Keeps the drives that belong to the array with this label, in their present order. An empty
// label leaves the list as it is. Membership is decided by the first association that applies:
// data, then transient data, then spare.
void TargetFilter::SetPDTargetDevice(const std::string& label) {
    if (label.empty()) return;
    std::vector<DevicePtr> kept;
    for (const DevicePtr& drive : m_targets) {
        DevicePtr array;
        if (drive->hasAssociation(ASSOCIATION_DATA_DRIVE)) {
            const std::vector<DevicePtr> arrays = TargetSearch::associated(drive, ASSOCIATION_DATA_DRIVE);
            if (!arrays.empty()) array = arrays.front();
        } else if (drive->hasAssociation(ASSOCIATION_TRANSIENT_DATA_DRIVE)) {
            const std::vector<DevicePtr> arrays = TargetSearch::associated(drive, ASSOCIATION_TRANSIENT_DATA_DRIVE);
            if (!arrays.empty()) array = arrays.front();
        } else {
            // A spare can serve several arrays, so all of them are looked at. With label "A" and a
            // spare of both A and B, A becomes the array that keeps the drive, while B is passed
            // to UpdateSparesList.
            for (const DevicePtr& spared : TargetSearch::associated(drive, ASSOCIATION_SPARE_DRIVE)) {
                if (hasAttributeValue(spared, ATTR_NAME_ARRAY_LABEL, label))
                    array = spared;
                else
                    CLI_SORT::UpdateSparesList(drive, spared);
            }
        }
        if (hasAttributeValue(array, ATTR_NAME_ARRAY_LABEL, label)) kept.push_back(drive);
    }
    m_targets = kept;
}

// Searches the whole storage system, then keeps only SEPs of the one supported model. A SEP of
// another model is therefore reported as not there even when its number matches.
bool TargetFilter::processSEPList(const std::string& word) {
    if (m_targets.empty()) return false;
    const DevicePtr start = TargetSearch::storageSystemParentOr(m_targets.front());
    // Dashes are removed and letters raised before the comparison, so "50-0a" is searched as
    // "500A". The error message quotes the word with its dashes.
    std::string number = word;
    number.erase(std::remove(number.begin(), number.end(), '-'), number.end());
    const std::vector<DevicePtr> found =
        word == CliWord::all ? TargetSearch::find(start, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_SEP}})
                             : TargetSearch::find(start, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_SEP},
                                                          {ATTR_NAME_DEVICE_NUMBER, upperCase(number)}});
    m_targets.clear();
    for (const DevicePtr& sep : found) {
        // One whose modes could not be read may be one whose mode can be set: it is listed, and not
        // said not to be there.
        if (isModesProduct(sep) && (sep->hasOperation(OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE) ||
                                    sep->hasPrivateAttribute(DiscoverySupport::kSepModesUnread)))
            m_targets.push_back(sep);
    }
    if (!m_targets.empty()) return true;
    if (word == CliWord::all)
        CError::log("The specified device does not have any SEPs.", "", 1);
    else
        CError::log("The specified device does not have a SEP identified by \"" + upperCase(word) + "\"", "", 1);
    return false;
}

// Accepts only the word for all tape drives; any other word is refused before the search and
// leaves m_targets untouched.
bool TargetFilter::processTDList(const std::string& word) {
    if (m_targets.empty()) return false;
    if (word != CliWord::all) {
        CError::log(
            "<controller> td all show [detail] is currently the only syntax supported for targeting tape drives.", "",
            1);
        return false;
    }
    // A controller is exchanged for its storage system to widen the search to the whole box, while
    // a start of another type, such as an array, is searched from itself.
    DevicePtr start = m_targets.front();
    if (CMFacade::isTargetType(start, ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        start = TargetSearch::storageSystemParentOr(start);
    m_targets = TargetSearch::find(start, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_TAPE_DRIVE}});
    if (!m_targets.empty()) return true;
    CError::log("The specified controller does not have any tape drives identified by '" + word + "'", "", 1);
    return false;
}
