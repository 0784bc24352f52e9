/*
 * Turns devices into the text of the show command, either as short summaries or as controller
 * details. A device enters through the call operator, its type or the SSP flag selects a display,
 * and that display reads attribute values and sends labelled text to the printer. Table rows go
 * through Show and showItems, which drop a line whose display value is empty, so the tables can
 * name attributes that a given controller lacks. The functor remembers the last controller and
 * array headings between calls, so the order in which devices arrive decides where headings
 * appear. The controller detail gathers the storage system's controllers once and shares that list
 * between the partner and battery sections.
 */
#include "cli/show/showop.h"

#include <vector>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/show/device_printers.h"
#include "cli/words/schedule_days.h"
#include "cli/model/target_search.h"
#include "storage/discovery_support.h"
#include "text/guitranslator.h"
#include "text/keys.h"
#include "cli/words/clihelpers.h"

// The extern declarations in the header give these constants external linkage. Without that
// include they would be local to this source, since a const at namespace scope is internal by
// default, and other users would fail to link.
const std::string CLI_COMMA = ",";
const std::string CLI_NULL;
const std::string CLI_COLON = ":";

namespace {

// Separates the items of a value that holds several; items() steps over its length, so changing
// the text here is enough.
const char kCompoundDelimiter[] = "*-*";

using CLI_HELPERS::textOf;

// Splits at each delimiter and keeps empty pieces: "a*-*b" finds the delimiter at 1, stores "a",
// resumes at 1 + 3 = 4 and stores "b". The result has at least one item, since a value without a
// delimiter comes back whole and an empty value gives one empty item.
std::vector<std::string> items(const std::string& value) {
    std::vector<std::string> result;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = value.find(kCompoundDelimiter, start);
        result.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return result;
        // sizeof counts the terminating null as well, hence the 1 taken off.
        start = end + sizeof(kCompoundDelimiter) - 1;
    }
}

// A null device counts as lacking the attribute, because the pointer is tested before it is used.
bool has(const DevicePtr& device, const char* name) { return device.get() && device->hasAttribute(name); }

// The controllers of the storage system the controller belongs to, itself included; a
// controller outside a storage system is alone in it.
std::vector<DevicePtr> storageSystemControllers(const DevicePtr& controller) {
    // Getting the controller itself back means there is no storage system above it, and the search
    // is then skipped.
    const DevicePtr start = TargetSearch::storageSystemParentOr(controller);
    if (start.get() == controller.get()) return {controller};
    return TargetSearch::find(start, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY_CONTROLLER}});
}

// Changes only a to z and leaves other characters alone, independent of the locale: 'b' becomes
// 'b' - 'a' + 'A', which is 'B'.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Expects the raw attribute value, not its display text. Two values have wording of their own and
// any other one reads as OK, so a new status that needs different wording must be added ahead of
// the last return.
const char* batteryStatus(const std::string& status) {
    if (status == ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED) return "Recharging";
    if (status == ATTR_VALUE_BATTERY_STATUS_FAILED) return "Failed (Replace Batteries)";
    return "OK";
}

}  // namespace

// Both remembered titles start empty, so the first device with a controller title gets its heading
// unless this is a configuration listing.
CShowOp::CShowOp(bool detail, std::ostream* out, bool ssp, bool config, bool ldBreakDone, bool pdBreakDone,
                 bool arrayBreakDone)
    : m_printer(out, CLIPrinter::Flushing::LineEnds),
      m_out(out),
      m_detail(detail),
      m_config(config),
      m_ssp(ssp),
      m_ldBreakDone(ldBreakDone),
      m_pdBreakDone(pdBreakDone),
      m_arrayBreakDone(arrayBreakDone) {}

// The operation exists only because getDeviceOp takes it by reference; it stays empty, as the
// printing is done inside that call.
void CShowOp::operator()(const DevicePtr& device) {
    Common::shared_ptr<Core::DeviceOperation> operation;
    getDeviceOp(device, operation);
}

// Reads the display value rather than the raw one; callers that compare or compose raw values use
// attributeText instead.
void CShowOp::Show(const DevicePtr& device, const char* name, const std::string& label, const std::string& suffix,
                   unsigned indent, unsigned width) {
    showItems(CMFacade::attrVal(device, name), label, suffix, indent, width);
}

void CShowOp::showItems(const std::string& value, const std::string& label, const std::string& suffix, unsigned indent,
                        unsigned width) {
    // Without this return an empty value would still yield one empty item and print a bare label.
    if (value.empty()) return;
    std::string prefix;
    // One indent level is three spaces, so indent 2 puts six spaces ahead of the label.
    for (unsigned level = 0; level < indent; ++level) prefix += "   ";
    // Prefix, label and suffix are repeated for each item: the value "a*-*b" with label "X: " and
    // a newline suffix gives the two lines "X: a" and "X: b". The width applies to each composed
    // piece, label included, not to the value alone.
    for (const std::string& item : items(value)) m_printer.print(prefix + label + item + suffix, width);
}

// Compares with the last title only, not with all earlier ones: titles A, A, B, A give a heading,
// nothing, a heading and a heading again. Devices of one controller must therefore arrive together
// to share a heading. The second parameter is not used.
std::string CShowOp::controllerTitle(const std::string& title, const DevicePtr&) {
    if (title.empty() || title == m_lastControllerTitle || m_config) return std::string();
    m_lastControllerTitle = title;
    // Array numbers start again under each controller, so its first array needs its heading.
    m_lastArrayTitle.clear();
    return title + "\n";
}

std::string CShowOp::controllerTitleOf(const DevicePtr& device) {
    if (m_config) return std::string();
    return controllerTitle(textOf(Common::GUITranslator::ctrlName(device)), device);
}

void CShowOp::ShowController(const DevicePtr& device) {
    if (m_detail)
        showControllerDetail(device);
    else
        showControllerSummary(device);
}

void CShowOp::showControllerSummary(const DevicePtr& device) {
    // A standby partner of a redundant pair is left out; its active partner stands for both.
    if (has(device, ATTR_NAME_IO_SLOT) &&
        hasAttributeValue(device, ATTR_NAME_REDUNDANT_STATE, ATTR_VALUE_REDUNDANT_STATE_STANDBY))
        return;
    // The name is filled to a fixed width so that the serial numbers of successive controllers
    // line up.
    m_printer.print(textOf(Common::GUITranslator::ctrlName(device)), 35);
    // The parenthesis is opened only for a serial number with text. The chassis number and WWN
    // carry their own leading comma, so they rely on the serial number coming first and vanish
    // together with their comma when empty.
    if (has(device, ATTR_NAME_CONTROLLER_SERIAL_NUMBER) &&
        !attributeText(device, ATTR_NAME_CONTROLLER_SERIAL_NUMBER).empty()) {
        m_printer.print("  (");
        Show(device, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "sn: ", CLI_NULL, 0, 18);
        Show(device, ATTR_NAME_CHASSIS_SERIAL_NUMBER, ", csn: ", CLI_NULL, 0, 22);
        Show(device, ATTR_NAME_WWN_PORT, ", wwn: ", CLI_NULL, 0, 18);
        m_printer.print_ln(")");
    } else {
        // The name was printed without a line end, so the line is closed here.
        m_printer.print_ln("");
    }
    // These labels hold three spaces of their own on top of indent 1, which places the lines six
    // spaces in, under the controller's name.
    static const ShowLine location[] = {
        {"   Cabinet: ", ATTR_NAME_CABINET, "\n"},       {"   Cell: ", ATTR_NAME_CELL, "\n"},
        {"   IO Cabinet: ", ATTR_NAME_IO_CABINET, "\n"}, {"   IO Bay: ", ATTR_NAME_IO_BAY, "\n"},
        {"   IO Chassis: ", ATTR_NAME_IO_CHASSIS, "\n"},
    };
    Show(device, location, 1);
}

void CShowOp::showControllerDetail(const DevicePtr& device) {
    // Collected once because both the partner and the battery sections need it; the battery
    // section also covers the controller being shown, while the partner section leaves it out.
    const std::vector<DevicePtr> controllers = storageSystemControllers(device);
    showControllerIdentity(device);
    showControllerState(device);
    showRedundantControllers(device, controllers);
    showControllerPriorities(device);
    showControllerTuning(device);
    showControllerCache(device);
    showBatteries(controllers);
    showHostBusAdapter(device);
    showCablingWarnings(device);
}

void CShowOp::showControllerIdentity(const DevicePtr& device) {
    m_printer.print_ln(textOf(Common::GUITranslator::ctrlName(device)));
    static const ShowLine identity[] = {
        {"Bus Interface: ", ATTR_NAME_BUS_TYPE, "\n"},
        {"Cabinet: ", ATTR_NAME_CABINET, "\n"},
        {"Cell: ", ATTR_NAME_CELL, "\n"},
        {"IO Cabinet: ", ATTR_NAME_IO_CABINET, "\n"},
        {"IO Bay: ", ATTR_NAME_IO_BAY, "\n"},
        {"IO Chassis: ", ATTR_NAME_IO_CHASSIS, "\n"},
        {"WWN: ", ATTR_NAME_WWN_PORT, "\n"},
        {"Slot: ", ATTR_NAME_SLOT, "\n"},
        {"Serial Number: ", ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "\n"},
        {"Chassis Serial Number: ", ATTR_NAME_CHASSIS_SERIAL_NUMBER, "\n"},
        {"Cache Serial Number: ", ATTR_NAME_CONTROLLER_CACHE_SERIAL_NUMBER, "\n"},
        {"Chassis Name: ", ATTR_NAME_BOX_NAME, "\n"},
    };
    Show(device, identity, 1);
    if (has(device, ATTR_NAME_IS_PKW_SUPPORTED)) {
        // Only the explicit false value reads as Disabled; with the attribute present, any other
        // value reads as Enabled.
        const bool off = attributeText(device, ATTR_NAME_IS_PKW_SUPPORTED) == ATTR_VALUE_IS_PKW_SUPPORTED_FALSE;
        m_printer.print_ln(std::string("   RAID 6 (PKW) Status: ") + (off ? "Disabled" : "Enabled"));
    }
}

void CShowOp::showControllerState(const DevicePtr& device) {
    static const ShowLine state[] = {
        {"SSP State: ", ATTR_NAME_SSP_STATE, "\n"},
        {"Controller Status: ", ATTR_NAME_STATUS, "\n"},
        {"Redundancy State: ", ATTR_NAME_REDUNDANT_STATE, "\n"},
        {"Redundancy Status: ", ATTR_NAME_REDUNDANCY_STATUS, "\n"},
        {"Redundancy Mode: ", ATTR_NAME_REDUNDANCY_MODE, "\n"},
        {"Preferred Path Mode: ", ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, "\n"},
    };
    Show(device, state, 1);
    m_printer.print_ln("   Chassis Slot: " + CMFacade::attrVal(device, ATTR_NAME_IO_SLOT));
}

// Partners are told apart by chassis slot, not by identity: a controller with the same slot text
// is taken for the device itself and skipped, as is one without a slot. A device without a slot
// has no partner lines.
void CShowOp::showRedundantControllers(const DevicePtr& device, const std::vector<DevicePtr>& controllers) {
    if (!has(device, ATTR_NAME_IO_SLOT)) return;
    const std::string ownSlot = attributeText(device, ATTR_NAME_IO_SLOT);
    for (const DevicePtr& partner : controllers) {
        if (!has(partner, ATTR_NAME_IO_SLOT) || attributeText(partner, ATTR_NAME_IO_SLOT) == ownSlot) continue;
        m_printer.print_ln("   Redundant Controller: ");
        m_printer.print("         Chassis Slot: " + CMFacade::attrVal(partner, ATTR_NAME_IO_SLOT));
        // The separators belong to the labels, so a partner lacking a serial number or WWN leaves
        // no stray comma.
        Show(partner, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, ", sn: ", CLI_NULL, 0, 0);
        Show(partner, ATTR_NAME_WWN_PORT, ", wwn: ", CLI_NULL, 0, 0);
        m_printer.print_ln("");
    }
}

void CShowOp::showControllerPriorities(const DevicePtr& device) {
    static const ShowLine firmware[] = {
        {"Hardware Revision: Rev ", ATTR_NAME_HARDWARE_REVISION, "\n"},
        {"Firmware Version: ", ATTR_NAME_FIRMWARE_VERSION, "\n"},
        {"Rebuild Priority: ", ATTR_NAME_REBUILD_PRIORITY, "\n"},
        {"Expand Priority: ", ATTR_NAME_EXPAND_PRIORITY, "\n"},
        {"Surface Scan Priority: ", ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, "\n"},
    };
    Show(device, firmware, 1);
    // Monday's start stands for the whole week: when it is absent no schedule line is printed, and
    // when it is present the other days are read without a further test.
    if (!has(device, ATTR_NAME_MONDAY_SCHEDULE_START)) return;
    std::string schedule = "   Surface Scan Schedule: ";
    for (const ScheduleDay& day : kScheduleDays) {
        // The address comparison recognises the first table entry, so commas fall between days
        // only. A day with code "ab", start 3 and duration 2 is written "AB:3-2"; the figure after
        // the dash is a length, not an end.
        if (&day != kScheduleDays) schedule += ",";
        schedule +=
            upper(day.code) + ":" + attributeText(device, day.start) + "-" + attributeText(device, day.duration);
    }
    m_printer.print_ln(schedule);
}

void CShowOp::showControllerTuning(const DevicePtr& device) {
    static const ShowLine tuning[] = {
        {"Surface Scan Delay: ", ATTR_NAME_SURFACE_ANALYSIS_DELAY, " secs\n"},
        {"Queue Depth: ", ATTR_NAME_QUEUE_DEPTH, "\n"},
        {"Monitor and Performance Delay: ", ATTR_NAME_MNP_DELAY, "\n"},
        {"Elevator Sort: ", ATTR_NAME_ELEVATOR_SORT, "\n"},
        {"Degraded Performance Optimization: ", ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION, "\n"},
        {"Inconsistency Repair Policy: ", ATTR_NAME_INCONSISTENCY_REPAIR_POLICY, "\n"},
    };
    Show(device, tuning, 1);
    // The prompt timeout is shown for controllers on the PCI bus only, judged by the raw bus
    // value.
    if (attributeText(device, ATTR_NAME_BUS_TYPE) == ATTR_VALUE_BUS_TYPE_PCI)
        Show(device, ATTR_NAME_POST_PROMPT_TIMEOUT, "Post Prompt Timeout: ", " secs\n", 1, 0);
}

void CShowOp::showControllerCache(const DevicePtr& device) {
    static const ShowLine cache[] = {
        {"Cache Board Present: ", ATTR_NAME_CACHE_BOARD_PRESENT, "\n"},
        {"Cache Status: ", ATTR_NAME_CACHE_STATUS, "\n"},
        {"Accelerator Ratio: ", ATTR_NAME_CACHE_RATIO, "\n"},
        {"Drive Write Cache: ", ATTR_NAME_DRIVE_WRITE_CACHE, "\n"},
        {"Read Cache Size: ", ATTR_NAME_CACHE_SIZE_READ, "\n"},
        {"Write Cache Size: ", ATTR_NAME_CACHE_SIZE_WRITE, "\n"},
        {"Total Cache Size: ", ATTR_NAME_CACHE_SIZE_TOTAL, "\n"},
    };
    Show(device, cache, 1);
}

// Prints a section per controller. One with a chassis slot gets a heading and its lines move one
// level deeper; one without keeps the plain indent, so the indent has to be reset for each holder.
void CShowOp::showBatteries(const std::vector<DevicePtr>& controllers) {
    for (const DevicePtr& holder : controllers) {
        std::string indent = "   ";
        if (has(holder, ATTR_NAME_IO_SLOT)) {
            m_printer.print_ln("   Chassis Slot " + CMFacade::attrVal(holder, ATTR_NAME_IO_SLOT) + " Battery Info");
            indent = "      ";
        }
        if (has(holder, ATTR_NAME_BATTERY_PACK_COUNT))
            m_printer.print_ln(indent + "Battery Pack Count: " + attributeText(holder, ATTR_NAME_BATTERY_PACK_COUNT));
        if (has(holder, ATTR_NAME_BATTERY_STATUS))
            m_printer.print_ln(indent +
                               "Battery Status: " + batteryStatus(attributeText(holder, ATTR_NAME_BATTERY_STATUS)));
        // The failed list comes last for a holder, so skipping ahead here loses none of its other
        // lines.
        if (!has(holder, ATTR_NAME_BATTERY_FAILED_LIST)) continue;
        const Common::list<Core::AttributeValue> failed = holder->getPublicValueFor(ATTR_NAME_BATTERY_FAILED_LIST);
        // The stored battery numbers are converted to count from 1 for display, so a stored 0
        // appears as Battery 1.
        for (const Core::AttributeValue& battery : failed)
            m_printer.print_ln(indent + "Failed Battery Location: Battery " +
                               CMFacade::toOneIndex(textOf(Common::string(battery))));
    }
}

void CShowOp::showHostBusAdapter(const DevicePtr& device) {
    // The first adapter is only known when every adapter the controller is reached through is.
    const std::vector<DevicePtr> adapters = TargetSearch::associated(device, ASSOCIATION_INTERCONNECT_PATH);
    if (!adapters.empty() && !device->hasPrivateAttribute(DiscoverySupport::kInterconnectPathsUnread))
        Show(adapters.front(), ATTR_NAME_SLOT, "Host Bus Adapter Slot: ", "\n", 1, 0);
    static const ShowLine adapter[] = {
        {"Host Bus Adapter Port: ", ATTR_NAME_HBA_PORT, "\n"},
        {"SATA NCQ Supported: ", ATTR_NAME_NCQ_SUPPORTED, "\n"},
    };
    Show(device, adapter, 1);
}

void CShowOp::showCablingWarnings(const DevicePtr& device) {
    // Looks at direct children only and prints the warning once for each storage enclosure that
    // reports the cabling, so the same text can appear several times.
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) {
        if (!CMFacade::isTargetType(*it, ATTR_VALUE_TYPE_STORAGE_ENCLOSURE)) continue;
        if (!hasAttributeValue(*it, ATTR_NAME_MULTI_DOMAIN_STATUS,
                               ATTR_VALUE_MULTI_DOMAIN_STATUS_CABLING_NOT_RECOMMENDED))
            continue;
        m_printer.print_ln("   " + textOf(Common::GUITranslator::LoadStr(STR_WARN_NOT_RECOMMENDED_REDUNDANT_CABLING)));
    }
}

bool CShowOp::getDeviceOp(const DevicePtr& device, Common::shared_ptr<Core::DeviceOperation>&) {
    // The SSP display takes precedence over the choice by type and accepts array controllers only;
    // what it shows is the storage system found from the controller, not the controller itself.
    if (m_ssp) {
        if (!CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
            CError::log(CliMessage::controllerTarget, "", 1);
        else
            ShowSSP(CMFacade::storagesystem(device));
        return false;
    }
    // The type is read once for the whole choice.
    const std::string type = attributeText(device, ATTR_NAME_TYPE);
    if (type == ATTR_VALUE_TYPE_PHYSICAL_DRIVE)
        ShowPD(device);
    else if (type == ATTR_VALUE_TYPE_TAPE_DRIVE)
        ShowTD(device);
    else if (type == ATTR_VALUE_TYPE_LOGICAL_DRIVE)
        ShowLD(device);
    else if (type == ATTR_VALUE_TYPE_ARRAY)
        ShowArray(device);
    else if (type == ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
        ShowController(device);
    else if (type == ATTR_VALUE_TYPE_SEP)
        ShowSEP(device);
    else
        CError::log("Cannot show this device. Not supported by show command.", "", 1);
    return false;
}

// Uses a fresh functor for its one device, so headings are not shared between separate calls. For
// a run of devices use showDevices.
void showDevice(const DevicePtr& device, const CShowFlags& flags, std::ostream& out) {
    showDevices({device}, flags, out);
}

void showDevices(const std::vector<DevicePtr>& devices, const CShowFlags& flags, std::ostream& out) {
    // One functor serves the whole list, which is what lets consecutive devices share a heading.
    // The break flags keep their defaults: both drive breaks still due, and none due ahead of the
    // first array.
    CShowOp show(flags.m_detail, &out, flags.m_ssp, flags.m_config);
    for (const DevicePtr& device : devices) show(device);
}
