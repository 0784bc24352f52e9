// The modify group of the background surface scan. A controller that has a scan priority takes
// the priority, the idle delay and the weekly schedule in one write, the words and numbers
// converted here; an older controller knows only the delay, set by its handler on each target.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/words/schedule_days.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "common/compoundlist.h"
#include "common/conversion.h"
#include "storage/discovery_support.h"
#include "text/keys.h"

namespace {

const char kPriorityHelp[] = "\nsurfacescanpriority=[high|medium|low|idle|disabled]\n";
const char kDelayHelp[] = "\nsurfacescandelay=[1-30]\n";
const char* const kScheduleHelp[] = {
    "",
    "surfacescanschedule=[[DAY:START:DURATION],]*\n",
    "where DAY=[SU|M|T|W|TH|F|SA]",
    "where START=[0-23] indicating the hour of the day to start,\n\t0 = 12AM\n\t12 = 12PM",
    "where DURATION=[0-24] indicating the number of horus to run,\n\t0 = disabled\n\t24 = all day",
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one example, its text over three lines
    "\ni.e. \"surfacescanschedule=M:4:3,T:4:3,W:4:3\" will update Monday, Tuesday,\n\tand Wednesday to run from 4AM "
    "for "
    "3 hours.  Settings for the remaining\n\tdays will be unchanged in the controller.",
    "",
};

const std::pair<const char*, const char*> kPriorityWords[] = {
    {"high", ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH},
    {"medium", ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM},
    {"low", ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW},
    {"idle", ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE},
    {"disabled", ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED},
};

constexpr std::uint16_t kUnsetDelay = 3;
constexpr std::uint16_t kLongestDelay = 30;
constexpr std::uint8_t kLastStartHour = 23;
constexpr std::uint8_t kLongestDuration = 24;

std::string priorityOf(const std::string& word) {
    if (word == CliWord::query) return word;
    for (const auto& row : kPriorityWords)
        if (word == row.first) return row.second;
    return "";
}

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const ScheduleDay* dayOf(const std::string& code) {
    for (const ScheduleDay& day : kScheduleDays)
        if (lowered(code) == day.code) return &day;
    return nullptr;
}

template <class T>
std::string decimalText(T number) {
    return std::to_string(static_cast<unsigned int>(number));
}

bool isOneOf(const std::string& value, std::initializer_list<const char*> values) {
    for (const char* candidate : values)
        if (value == candidate) return true;
    return false;
}

// The schedule items as (attribute, value) pairs; false, with the report, when an item does not
// name a day, a start and a duration.
bool appendSchedule(const std::string& schedule, CNameValueList& pairs) {
    for (const std::string& item : Common::split(schedule, ",")) {
        const std::vector<std::string> fields = Common::split(item, ":");
        if (fields.size() != 3) {
            CTargetRun::fail("The following schedule is missing a parameter: " + schedule);
            return false;
        }
        std::uint8_t start = Conversion::toNumber<std::uint8_t>(Common::string(fields[1].c_str()));
        if (start > kLastStartHour) start = 0;
        std::uint8_t duration = Conversion::toNumber<std::uint8_t>(Common::string(fields[2].c_str()));
        if (duration > kLongestDuration) duration = kLongestDuration;
        const ScheduleDay* day = dayOf(fields[0]);
        if (day == nullptr) continue;
        pairs.emplace_back(day->start, decimalText(start));
        pairs.emplace_back(day->duration, decimalText(duration));
    }
    return true;
}

struct TypedSurfaceScan {
    std::string priority;
    std::string delay;
    std::string schedule;
};

// A controller's scan settings live on the storage system that holds it, where it has one.
DevicePtr surfaceOwner(const DevicePtr& target) {
    const bool inStorageSystem = CMFacade::isTargetType(target, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) &&
                                 target->hasParent() &&
                                 CMFacade::isTargetType(target->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    return inStorageSystem ? target->pParent() : target;
}

// The priority with the delay and schedule it takes, what is not typed kept from the device's
// current settings, written in one go; false when a query or a bad schedule ends the command. A
// device whose surface record could not be read is reported as the controller the word names.
bool setSurfaceScan(const DevicePtr& owner, const TypedSurfaceScan& typed, CLIPrinter& printer,
                    const std::string& controllerWord) {
    if (DiscoverySupport::surfaceStatusUnread(*owner)) {
        CTargetRun::fail(CliMessage::communicationError(controllerWord));
        return false;
    }
    std::string priority = priorityOf(typed.priority);
    if (priority.empty()) priority = attributeText(owner, ATTR_NAME_SURFACE_ANALYSIS_PRIORITY);
    if (priority == CliWord::query) {
        printer.print_ln(kPriorityHelp);
        return false;
    }
    CNameValueList pairs = {{ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, priority}};

    if (isOneOf(priority, {ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM,
                           ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW, ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE})) {
        if (typed.delay == CliWord::query) {
            printer.print_ln(kDelayHelp);
            return false;
        }
        std::string delayText = typed.delay;
        if (delayText.empty() && owner->hasAttribute(ATTR_NAME_SURFACE_ANALYSIS_DELAY))
            delayText = attributeText(owner, ATTR_NAME_SURFACE_ANALYSIS_DELAY);
        std::uint16_t delay = Conversion::toNumber<std::uint16_t>(Common::string(delayText.c_str()));
        if (delay == 0) delay = kUnsetDelay;
        if (delay > kLongestDelay) delay = kLongestDelay;
        pairs.emplace_back(ATTR_NAME_SURFACE_ANALYSIS_DELAY, decimalText(delay));
    }

    if (isOneOf(priority, {ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM,
                           ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW})) {
        if (typed.schedule == CliWord::query) {
            for (const char* line : kScheduleHelp) printer.print_ln(line);
            return false;
        }
        if (!typed.schedule.empty() && !appendSchedule(typed.schedule, pairs)) return false;
    }

    if (!owner->hasAttribute(ATTR_NAME_SURFACE_ANALYSIS_PRIORITY) ||
        !owner->hasOperation(OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS)) {
        CTargetRun::fail(CliMessage::notSupported);
        return false;
    }
    const OperationPtr operation = owner->getOperation(OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS);
    operation->ClearArgumentList();
    for (const auto& pair : pairs)
        operation->SetArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::ACTION_SET, Core::Attribute(pair.first.c_str(), pair.second.c_str())));
    CTargetRun::ended(owner->perform(operation));
    return true;
}

}  // namespace

void StorageCLI::ModifySurfaceScan() {
    if (m_targets.empty()) return;
    const DevicePtr owner = surfaceOwner(m_targets.front());
    if (owner->hasAttribute(ATTR_NAME_SURFACE_ANALYSIS_PRIORITY))
        ModifySurfaceScanPriority();
    else if (DiscoverySupport::surfaceStatusUnread(*owner))
        // Without its surface record the way to set the controller's scan is not known: its read
        // failed, not the line.
        CTargetRun::fail(CliMessage::communicationError(m_targetFilter.controllerWord()));
    else
        ModifySurfaceScanDelay();
}

// Every selected controller is given the scan asked for, each keeping its own current settings
// for what is not typed, until one reports an error.
void StorageCLI::ModifySurfaceScanPriority() {
    TypedSurfaceScan typed;
    typed.priority = CLI_HELPERS::popValue(m_params, CliWord::surfacescanpriority, "");
    typed.schedule = CLI_HELPERS::popValue(m_params, CliWord::surfacescanschedule, "");
    typed.delay = CLI_HELPERS::popValue(m_params, CliWord::surfacescandelay, "");
    std::vector<std::string> settings = {ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, ATTR_NAME_SURFACE_ANALYSIS_DELAY};
    for (const ScheduleDay& day : kScheduleDays) settings.insert(settings.end(), {day.start, day.duration});
    CTargetRun run(m_targets, TargetReadings::attributes(settings));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        if (!CError::isOK() || !setSurfaceScan(surfaceOwner(target), typed, m_printer, m_targetFilter.controllerWord()))
            return;
    }
}

void StorageCLI::ModifySurfaceScanDelay() {
    ModifyWithHandler(CliWord::surfacescandelay, &StorageCLI::SurfaceScanDelay, ATTR_NAME_SURFACE_ANALYSIS_DELAY);
}
