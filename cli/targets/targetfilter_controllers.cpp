// Controller selection: the controller selector word turned into a search and handed to target
// loading, then the report when nothing was found.
#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/targets/targetfilter.h"
#include "cli/model/target_search.h"
#include "cli/words/targetgrammar.h"
#include "common/compoundlist.h"
#include "schema/storagesystem.h"
#include "storage/discovery_support.h"
#include "text/keys.h"

using TargetSearch::finderFor;

namespace {

// Whether discovery left an adapter of this host or a path to a box out of its readings for a
// failed read.
bool pathsNotAllRead(Core::Device& root) {
    return Schema::remoteControllersNotAllRead(root) || root.hasPrivateAttribute(DiscoverySupport::kFibrePortsUnread) ||
           root.hasPrivateAttribute(DiscoverySupport::kAdapterPortsUnread);
}

}  // namespace

bool TargetFilter::processCtrlList(const std::string& selector) {
    const std::pair<std::string, std::string> pair = CTargetGrammar::SplitIntoNameValuePair(selector, "=");
    const std::string& name = pair.first;
    const std::string& value = pair.second;
    if (selector == CliWord::all) {
        if (!selectAllControllers()) return false;
    } else if (name == CliWord::slot) {
        selectByControllerValue(ATTR_NAME_SLOT, value);
    } else if (name == CliWord::serialnumber) {
        selectByControllerValue(ATTR_NAME_CONTROLLER_SERIAL_NUMBER, upperCase(value));
    } else if (name == CliWord::wwn) {
        selectByControllerValue(ATTR_NAME_WWN_PORT, upperCase(value));
    } else if (name == CliWord::chassisname) {
        selectByChassisName(value);
    } else if (name == CliWord::ctrlpath) {
        if (!selectByControllerPath(selector, value)) return false;
    } else if (name == CliWord::chassisserialnumber) {
        selectByChassisSerialNumber(value);
    } else if (name == CliWord::iocabinet) {
        selectByIpf();
    }

    if (m_targets.empty() && CError::isOK() && !m_firmwareRefused) {
        if (selector == CliWord::all)
            CError::log("No controllers detected.", "", 1);
        else if ((name != CliWord::slot && Schema::remoteControllersNotAllRead(*root())) ||
                 root()->hasPrivateAttribute(DiscoverySupport::kLocalControllersNotAllRead))
            // A controller that discovery could not identify, of a box or of this host, may be the
            // one asked for.
            CError::log(CliMessage::communicationError(selector), "", 1);
        else
            CError::log("The controller identified by \"" + selector + "\" was not detected.", "", 1);
    } else if (!m_lockControllers && selectsABoxWithoutAnActivePath() && Schema::remoteControllersNotAllRead(*root())) {
        // The box lacks the controller it is reached by, which discovery may not have identified:
        // its listing would leave out what only that controller reaches (a write sees the box as
        // it is, and refuses what would need the controller).
        m_targets.clear();
        m_controllers.clear();
        CError::log(CliMessage::communicationError(selector), "", 1);
    }
    return CError::isOK();
}

bool TargetFilter::selectsABoxWithoutAnActivePath() const {
    for (const DevicePtr& target : m_targets) {
        const DevicePtr unit = TargetSearch::storageSystemParentOr(target);
        const Schema::StorageSystem* box = dynamic_cast<const Schema::StorageSystem*>(unit.get());
        if (box != nullptr && !DiscoverySupport::firstPathActive(*box)) return true;
    }
    return false;
}

bool TargetFilter::selectAllControllers() {
    Rescan();
    Core::DeviceFinder finder = finderFor(root(), {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY_CONTROLLER}});
    // A rescan from the root stops at the controllers; each is read again with what is below it,
    // without which no controller would count as configured and its settings could not be changed.
    LoadTargetList(finder, true);
    // A command that writes to every controller must not leave out a storage system whose
    // controllers discovery could not all identify, or a controller of this host left out of its
    // list, nor a listing of every controller end as if it had shown them all.
    if (Schema::remoteControllersNotAllRead(*root()) ||
        root()->hasPrivateAttribute(DiscoverySupport::kLocalControllersNotAllRead)) {
        m_targets.clear();
        CError::log(m_lockControllers ? std::string(CliMessage::operationFailed)
                                      : CliMessage::communicationError(m_controllerWord),
                    "", 1);
        return false;
    }
    return true;
}

void TargetFilter::selectByControllerValue(const char* name, const std::string& value) {
    Core::DeviceFinder finder = finderFor(root(), {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY_CONTROLLER}, {name, value}});
    LoadTargetList(finder, true);
}

void TargetFilter::selectByChassisName(const std::string& value) {
    const std::vector<DevicePtr> systems =
        TargetSearch::find(root(), {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_STORAGE_SYSTEM}, {ATTR_NAME_BOX_NAME, value}});
    if (systems.size() >= 2) {
        CError::log(
            "Two or more controllers have the same chassis name. The desired controller can be targeted using either "
            "its serial number, chassis serial number or world-wide name (wwn). Type \"help chassisname\" for more "
            "details.",
            "", 1);
        m_targets.clear();
        return;
    }
    if (systems.empty()) return;
    Core::DeviceFinder finder = finderFor(systems.front(), {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY_CONTROLLER}});
    LoadTargetList(finder, true);
    // The command acts on one controller; the locks cover every controller of the box.
    if (m_targets.size() > 1) m_targets.resize(1);
}

bool TargetFilter::selectByControllerPath(const std::string& word, const std::string& value) {
    const std::vector<std::string> pieces = Common::split(value, ":");
    if (pieces.size() != 2) {
        CError::log(CliMessage::expectingControllerPath, "", 1);
        return false;
    }
    const std::vector<DevicePtr> adapters =
        TargetSearch::find(root(), {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_HBA}, {ATTR_NAME_SLOT, pieces[0]}});
    const DevicePtr adapter = adapters.empty() ? DevicePtr() : adapters.front();
    // An adapter or a path that discovery could not read may be the one the path names.
    const auto notFound = [&](const std::string& text) {
        CError::log(pathsNotAllRead(*root()) ? CliMessage::communicationError(word) : text, "", 1);
    };
    if (adapter.get() && adapter->hasAssociation(ASSOCIATION_INTERCONNECT_PATH)) {
        const std::string port = CMFacade::toZeroIndex(pieces[1]);
        for (const DevicePtr& device : TargetSearch::associated(adapter, ASSOCIATION_INTERCONNECT_PATH)) {
            if (!hasAttributeValue(device, ATTR_NAME_HBA_PORT, port)) continue;
            Core::DeviceFinder finder =
                finderFor(root(), {{ATTR_NAME_UNIQUE_ID, attributeText(device, ATTR_NAME_UNIQUE_ID)}});
            LoadTargetList(finder, true);
            break;
        }
        if (m_targets.empty() && !m_firmwareRefused && CError::isOK())
            notFound("The controller identified by \"" + word +
                     "\" was not detected. There was no device found connected to \"host bus adapter port " +
                     pieces[1] + "\".");
    } else if (!m_firmwareRefused) {
        notFound("The controller identified by \"" + word +
                 "\" was not detected. There was no host bus adapter found in \"slot " + pieces[0] + "\".");
    }
    return true;
}

void TargetFilter::selectByChassisSerialNumber(const std::string& value) {
    const std::vector<DevicePtr> chassis = TargetSearch::find(root(), {{ATTR_NAME_CHASSIS_SERIAL_NUMBER, value}});
    if (chassis.empty()) return;
    const TargetSearch::Criterion controllerType(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    for (const char* state : {ATTR_VALUE_REDUNDANT_STATE_PRIMARY, ATTR_VALUE_REDUNDANT_STATE_ACTIVE}) {
        Core::DeviceFinder finder = finderFor(chassis.front(), {controllerType, {ATTR_NAME_REDUNDANT_STATE, state}});
        if (TargetSearch::run(finder).empty()) continue;
        LoadTargetList(finder, true);
        return;
    }
    Core::DeviceFinder finder = finderFor(chassis.front(), {controllerType});
    LoadTargetList(finder, true);
}

void TargetFilter::selectByIpf() {
    const std::string* first = m_targetWords.data() + 1;
    const std::string* last = m_targetWords.data() + m_targetWords.size();
    const std::string cabinet = CTargetGrammar::getTokenValue(first, last, CliWord::iocabinet, "");
    const std::string bay = CTargetGrammar::getTokenValue(first, last, CliWord::iobay, "");
    const std::string chassis = CTargetGrammar::getTokenValue(first, last, CliWord::iochassis, "");
    const bool missing = CTargetGrammar::Validate(bay.empty(), CliMessage::expectingIoBay) |
                         CTargetGrammar::Validate(chassis.empty(), CliMessage::expectingIoChassis) |
                         CTargetGrammar::Validate(cabinet.empty(), CliMessage::expectingIoCabinet);
    if (missing) return;
    Core::DeviceFinder finder = finderFor(root(), {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY_CONTROLLER},
                                                   {ATTR_NAME_IO_CABINET, cabinet},
                                                   {ATTR_NAME_IO_BAY, bay},
                                                   {ATTR_NAME_IO_CHASSIS, chassis}});
    LoadTargetList(finder, true);
}
