// The show command: its form chosen from the parameters, then the printers applied to each
// target; the config form refreshes each controller and lists everything below it.
#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/show/clisort.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/showform.h"
#include "cli/show/statusop.h"
#include "cli/commands/storcli.h"
#include "cli/model/target_search.h"
#include "modules/qrmcommon.h"
#include "text/keys.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

void StorageCLI::printEach(const std::vector<DevicePtr>& devices, const CShowFlags& flags) {
    showDevices(devices, flags, *m_out);
}

namespace {

// Where each key of one scan turns up among the devices, in their order. Devices without a name
// (drives whose identify failed) share a key.
typedef std::unordered_map<std::string, std::vector<std::size_t>> ScanIndex;

// The scans of the devices afresh (spare lists emptied) that find each place its key. Every
// search sees the same scans: the n-th scan's keys depend only on the scans before it, since an
// unsuccessful scan runs to its end. So each scan's keys are computed once, when a search first
// needs them, instead of once per place.
class Scans {
public:
    Scans(const std::vector<DevicePtr>& devices, CLI_SORT::ControllerNames& names)
        : m_devices(devices), m_names(names) {}

    // Begun on empty spare lists, the keys the devices were first given are the first scan's, and
    // the lists are as that scan leaves them.
    void beginWith(const std::vector<std::string>& keys) {
        m_scans.emplace_back();
        for (std::size_t at = 0; at < keys.size(); ++at) m_scans.back()[keys[at]].push_back(at);
    }

    const ScanIndex& operator[](std::size_t scan) {
        if (m_scans.empty()) CLI_SORT::ClearSparesList();
        while (m_scans.size() <= scan) {
            m_scans.emplace_back();
            for (std::size_t at = 0; at < m_devices.size(); ++at)
                m_scans.back()[CLI_SORT::genDeviceNameString(m_devices[at], &m_names)].push_back(at);
        }
        return m_scans[scan];
    }

private:
    const std::vector<DevicePtr>& m_devices;
    CLI_SORT::ControllerNames& m_names;
    std::vector<ScanIndex> m_scans;
};

// Devices that share a key are placed one each, never one twice in place of another: per key,
// the devices placed, and per scan how far its devices of the key are all placed.
class Placements {
public:
    // The device that takes the next place of the key, from the first of `scansAtMost` scans that
    // has one left.
    std::optional<std::size_t> next(const std::string& key, Scans& scans, std::size_t scansAtMost) {
        Placed& placedHere = m_placed[key];
        for (std::size_t scan = 0; scan < scansAtMost; ++scan) {
            const ScanIndex& scanned = scans[scan];
            const ScanIndex::const_iterator found = scanned.find(key);
            if (found == scanned.end()) continue;
            if (placedHere.scanned.size() <= scan) placedHere.scanned.resize(scan + 1, 0);
            std::size_t& next = placedHere.scanned[scan];
            while (next < found->second.size() && placedHere.devices.count(found->second[next]) != 0) ++next;
            if (next == found->second.size()) continue;
            placedHere.devices.insert(found->second[next]);
            return found->second[next];
        }
        return std::nullopt;
    }

private:
    struct Placed {
        std::unordered_set<std::size_t> devices;
        std::vector<std::size_t> scanned;
    };
    std::unordered_map<std::string, Placed> m_placed;
};

}  // namespace

void StorageCLI::SortDevicesEx(std::vector<DevicePtr>& devices) {
    const bool listsWereEmpty = CLI_SORT::SparesListsEmpty();
    CLI_SORT::ControllerNames names;
    std::vector<std::string> keys;
    for (const DevicePtr& device : devices) keys.push_back(CLI_SORT::genDeviceNameString(device, &names));
    Scans scans(devices, names);
    if (listsWereEmpty) scans.beginWith(keys);
    // Keys that compare equal are equal texts, so the listing's exchange sort and this one, which
    // costs n log n instead of n^2 comparisons, give the same list.
    std::sort(keys.begin(), keys.end(), CLI_SORT::DevicesPred(CLI_SORT::DevicesPred::ASCENDING));

    // Each scan moves a shared spare's key on to its next array, so a key turns up within as many
    // scans as the spare has arrays, or as it is listed; the bound only guards a tree that changed.
    std::size_t scansAtMost = devices.size() + 1;
    for (const DevicePtr& device : devices)
        scansAtMost = std::max(scansAtMost, TargetSearch::associated(device, ASSOCIATION_SPARE_DRIVE).size() + 1);
    std::vector<DevicePtr> sorted;
    Placements placements;
    for (const std::string& key : keys) {
        const std::optional<std::size_t> placed = placements.next(key, scans, scansAtMost);
        if (placed) sorted.push_back(devices[*placed]);
    }
    // The listings empty the lists again before they print.
    CLI_SORT::ClearSparesList();
    devices.swap(sorted);
}

void StorageCLI::ExecuteShowCommand() {
    SortDevicesEx(m_targets);
    const CShowForm form = chooseShowForm(m_params, m_commandLine, m_printer);
    CShowFlags flags;
    flags.m_detail = form.m_detail;
    switch (form.m_form) {
        case CShowForm::SHOW_NOTHING:
            return;
        case CShowForm::SHOW_STATUS: {
            CStatusOp status(m_out);
            m_printer.print_ln("");
            for (const DevicePtr& device : m_targets) status(device);
            m_printer.print_ln("");
            return;
        }
        case CShowForm::SHOW_SSP:
            flags.m_ssp = true;
            // "controller all" reads the controllers alone; the initiators and logical drives
            // of their storage systems are read here, as the config form reads its own, unless
            // target selection has just read the box with nothing written since.
            if (CLI_HELPERS::isWildcard(m_commandLine)) {
                for (const DevicePtr& target : m_targets) {
                    const DevicePtr box = TargetSearch::storageSystemParentOr(target);
                    if (box.get() != target.get() && !QRMCommon::IsFresh(box)) m_targetFilter.refresh(box);
                }
            }
            m_printer.print_ln("");
            printEach(m_targets, flags);
            m_printer.print_ln("");
            return;
        case CShowForm::SHOW_CONFIG:
            ExecuteShowAllCommand(form.m_detail);
            return;
        case CShowForm::SHOW_PLAIN:
            flags.m_arrayWord = m_arrayWord;
            m_printer.print_ln("");
            // The array headings hand a shared spare out to its arrays afresh.
            CLI_SORT::ClearSparesList();
            printEach(m_targets, flags);
            m_printer.print_ln("");
            return;
    }
}

void StorageCLI::ExecuteShowAllCommand(bool detail) {
    bool stop = false;
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                              "The target must be a controller when using the \"config\" parameter.");
    CShowFlags flags;
    flags.m_detail = detail;
    flags.m_config = true;
    for (const DevicePtr& target : m_targets) {
        if (stop || !CError::isOK()) break;
        // A controller inside an external storage system is refreshed and listed from the box;
        // one that target selection has just read, with nothing written since, is listed as read.
        const DevicePtr base = TargetSearch::storageSystemParentOr(target);
        if (!QRMCommon::IsFresh(base)) m_targetFilter.refresh(base);
        m_printer.print_ln("");
        showDevice(target, flags, *m_out);
        m_printer.print_ln("");
        std::vector<DevicePtr> below;
        DevLister(base, ATTR_VALUE_TYPE_ARRAY, below);
        DevLister(base, ATTR_VALUE_TYPE_LOGICAL_DRIVE, below);
        DevLister(base, ATTR_VALUE_TYPE_PHYSICAL_DRIVE, below);
        SortDevicesEx(below);
        CLI_SORT::ClearSparesList();
        printEach(below, flags);
        m_printer.print_ln("");
    }
}

void DevLister(const DevicePtr& root, const std::string& type, std::vector<DevicePtr>& out) {
    // One walk finds every device of the type; the lists below keep the walk's order.
    const std::vector<DevicePtr> found = TargetSearch::find(root, {{ATTR_NAME_TYPE, type}});
    std::vector<DevicePtr> working;
    if (type == ATTR_VALUE_TYPE_PHYSICAL_DRIVE) {
        for (const DevicePtr& drive : found)
            if (hasAttributeValue(drive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)) out.push_back(drive);
        for (const char* association : {ASSOCIATION_TRANSIENT_DATA_DRIVE, ASSOCIATION_DATA_DRIVE})
            for (const DevicePtr& drive : found)
                if (drive->hasAssociation(association)) working.push_back(drive);
    } else {
        working = found;
    }
    for (const DevicePtr& device : working) {
        out.push_back(device);
        if (type != ATTR_VALUE_TYPE_ARRAY) continue;
        for (const DevicePtr& spare : TargetSearch::associated(device, ASSOCIATION_SPARE_DRIVE)) out.push_back(spare);
    }
}
