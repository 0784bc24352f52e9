// The values each controller setting may take, built from the attributes the controller reader
// published: the cache ratios the battery-backed share allows, the priorities, the power-on
// prompt timeout and the surface-analysis priority, delay and weekly schedule.
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/conversion.h"
#include "operations/settings_support.h"
#include "operations/writemanagecontrollerparameters.h"
#include "schema/cache_ratios.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"
#include "storage/readarraycontrollerinfo.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace CAP = Interface::KELMMod::Capability;
using Settings::CapabilityPtr;
using Settings::DevicePtr;

// The share of the cache that a battery backs, in percent. With no total it is undefined when
// nothing is unbacked either (no ratio can be offered) and unbounded otherwise.
double batteryBackedPercent(const Core::Device& controller) {
    const uint32_t total = controller.getPrivateValueFor(AC::ATTR_NAME_CACHE_SIZE_TOTAL).value<uint32_t>();
    const uint32_t unbacked =
        Conversion::toNumber<uint32_t>(controller.getValueFor(AC::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC));
    // With 1024 in total and 256 unbacked, 768 is backed, which gives 75 percent. With a total of
    // 0 and some unbacked, the unsigned difference wraps to a non-zero number, and that is what
    // selects infinity below.
    const uint32_t backed = total - unbacked;
    if (total == 0)
        return backed == 0 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    return static_cast<double>(backed) / static_cast<double>(total) * 100.0;
}

unsigned int ratioStep(const Core::Device& controller, const DevicePtr& owner) {
    // Later tests override earlier ones: 25 normally, 10 for a remote controller, and 50 when the
    // owner has the alternate algorithm, even if the controller is remote. Each of these divides
    // 100, so the ratio loop ends exactly on 100. Without an owner only the first two can apply.
    unsigned int step = 25;
    if (Settings::isRemote(controller)) step = 10;
    if (owner.get() != nullptr && owner->getPrivateValueFor(AC::ATTR_NAME_ALTERNATE_GBX_CACHE_ALGORITHM).toString() ==
                                      AC::ATTR_VALUE_ALTERNATE_GBX_CACHE_ALGORITHM_TRUE)
        step = 50;
    return step;
}

// Finds the first child whose attribute of that name has the given text. An empty pointer means
// there is none, and mark takes that as nothing to do.
CapabilityPtr instanceOf(const CapabilityPtr& node, const char* name, const Common::string& value) {
    for (Core::Capability::const_iterator it = node->beginChild(); it != node->endChild(); ++it)
        if ((*it)->getValueFor(name) == value) return *it;
    return CapabilityPtr();
}

void mark(const CapabilityPtr& found, const char* mark, const char* value) {
    if (found.get() != nullptr) found->Receive(Core::Attribute(mark, value));
}

// Builds the list of ratios first and sets the default and current marks afterwards, since the
// instances to mark are found by searching the finished list. The write share of a ratio is held
// to the battery-backed percentage.
CapabilityPtr cacheRatioClass(const DevicePtr& device, const Core::Device& controller, const DevicePtr& owner) {
    CapabilityPtr ratios = Settings::closedTextClass(AC::ATTR_NAME_CACHE_RATIO);
    const double backed = batteryBackedPercent(controller);
    // A partly backed cache also gets ratios that use its whole backed share, which the fixed
    // steps may miss. At 62.5 percent p is 62, giving a read and write split of 0 and 62 and
    // another of 38 and 62. Infinity and the undefined value both fail this test.
    if (backed > 0.0 && backed < 100.0) {
        const unsigned int p = static_cast<unsigned int>(backed);
        Settings::add(ratios, Settings::instance(Schema::cacheRatioName(0, p), false, false));
        Settings::add(ratios, Settings::instance(Schema::cacheRatioName(100 - p, p), false, false));
    }
    const unsigned int step = ratioStep(controller, owner);
    // With 62.5 percent backed and a step of 25, reads of 50, 75 and 100 pass, as their write
    // shares of 50, 25 and 0 fit. Infinity lets every step through, while the undefined value
    // fails every comparison and leaves the list empty.
    for (unsigned int read = 0; read <= 100; read += step)
        if (static_cast<double>(100 - read) <= backed)
            Settings::add(ratios, Settings::instance(Schema::cacheRatioName(read, 100 - read), false, false));

    // The device's own default is used if it is on the list, then 50/50, then 100/0. With 40
    // percent backed and steps of 25, 50/50 is not offered, so 100/0 is the last resort. If none
    // is found, no default is marked.
    CapabilityPtr preferred = instanceOf(ratios, AC::ATTR_NAME_CACHE_RATIO,
                                         device->getPrivateValueFor(AC::ATTR_NAME_DEFAULT_CACHE_RATIO).toString());
    if (preferred.get() == nullptr)
        preferred = instanceOf(ratios, AC::ATTR_NAME_CACHE_RATIO, AC::ATTR_VALUE_CACHE_RATIO_50_50);
    if (preferred.get() == nullptr)
        preferred = instanceOf(ratios, AC::ATTR_NAME_CACHE_RATIO, AC::ATTR_VALUE_CACHE_RATIO_100_0);
    mark(preferred, CAP::ATTR_NAME_DEFAULT_VALUE, CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE);
    // A current ratio that is not on the list is not added to it, so no instance is then marked as
    // current.
    mark(instanceOf(ratios, AC::ATTR_NAME_CACHE_RATIO, device->getValueFor(AC::ATTR_NAME_CACHE_RATIO)),
         CAP::ATTR_NAME_CURRENT_VALUE, CAP::ATTR_VALUE_CURRENT_VALUE_TRUE);
    return ratios;
}

// High, medium (the default) and low, the current one marked.
CapabilityPtr priorityClass(const DevicePtr& device, const char* name, const char* high, const char* medium,
                            const char* low) {
    CapabilityPtr priorities = Settings::closedTextClass(name);
    const Common::string current = device->getValueFor(name);
    // The test against medium compares pointers, which works because the loop walks the very
    // pointers passed in. The current value is a string, so its test compares text.
    for (const char* value : {high, medium, low})
        Settings::add(priorities, Settings::instance(value, value == medium, current == value));
    return priorities;
}

// The current value, then the default; one instance when they are the same text.
void currentThenDefault(const CapabilityPtr& node, const Common::string& current, const Common::string& preferred) {
    Settings::add(node, Settings::instance(current, false, true));
    Settings::add(node, Settings::instance(preferred, true, false));
}

CapabilityPtr delayClass(const DevicePtr& device) {
    // The upper limit matches kLongestDelay on the writing side, which turns anything above it
    // into 30, so the two have to change together.
    CapabilityPtr delays =
        Settings::openClass(AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, CAP::ATTR_VALUE_INSTANCE_TYPE_TIME, "30", "1");
    const Common::string preferred = Conversion::toString(ReadArrayControllerInfo::SURFACE_ANALYSIS_DEFAULT);
    // Without a reported delay there is no current value to mark, and the default stands alone.
    if (!device->hasAttribute(AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY)) {
        Settings::add(delays, Settings::instance(preferred, true, false));
        return delays;
    }
    const Common::string current = device->getValueFor(AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY);
    if (current == preferred)
        Settings::add(delays, Settings::instance(preferred, true, true));
    else
        currentThenDefault(delays, current, preferred);
    return delays;
}

CapabilityPtr surfacePriorityClass(const DevicePtr& device) {
    CapabilityPtr priorities = Settings::closedTextClass(AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY);
    const Common::string current = device->getValueFor(AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY);
    const char* scheduled[] = {AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH,
                               AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM,
                               AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW};
    // Holds the values that take a delay: the three scheduled ones and idle. Disabled is left out
    // because the write ignores a delay given with it.
    CapabilityPtr withDelay[4];
    for (unsigned int i = 0; i < 3; ++i) {
        withDelay[i] = Settings::instance(scheduled[i], false, current == scheduled[i]);
        Settings::add(priorities, withDelay[i]);
    }
    // The modulo moves Sunday, index 0 of the week table, to the end: days 1 to 6 keep their index
    // and 7 becomes 0.
    for (unsigned int i = 0; i < 3; ++i)
        // Monday first, as the schedule is offered.
        for (unsigned int day = 1; day <= 7; ++day)
            WriteManageControllerParameters::Schedule(withDelay[i], device, kScheduleWeek[day % 7].start,
                                                      kScheduleWeek[day % 7].duration);
    withDelay[3] = Settings::instance(AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE, true,
                                      current == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE);
    Settings::add(priorities, withDelay[3]);
    Settings::add(priorities, Settings::instance(AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED, false,
                                                 current == AC::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED));
    const CapabilityPtr delays = delayClass(device);
    for (const CapabilityPtr& value : withDelay) Settings::add(value, delays);
    return priorities;
}

}  // namespace

void WriteManageControllerParameters::Schedule(Common::shared_ptr<Core::Capability> instance,
                                               Common::shared_ptr<Core::Device> device, const Common::string& startName,
                                               const Common::string& durationName) {
    // 255 stands for a day the controller reported nothing for.
    constexpr uint8_t kUnset = 255;
    // A reported value of 255 is handled just like a missing attribute, since both end up as
    // kUnset.
    const uint8_t start =
        device->hasAttribute(startName) ? Conversion::toNumber<uint8_t>(device->getValueFor(startName)) : kUnset;
    const uint8_t duration =
        device->hasAttribute(durationName) ? Conversion::toNumber<uint8_t>(device->getValueFor(durationName)) : kUnset;

    CapabilityPtr starts = Settings::openClass(startName.c_str(), CAP::ATTR_VALUE_INSTANCE_TYPE_NUMERIC, "24", "0");
    Settings::add(instance, starts);
    // An unreported start counts as 0, both current and default. A reported start of 22 is the
    // only instance and is current but not default, so the class then has no default.
    if (start == kUnset)
        Settings::add(starts, Settings::instance("0", true, true));
    else
        Settings::add(starts, Settings::instance(Conversion::toString(start), start == 0, true));

    CapabilityPtr durations = Settings::openClass(durationName.c_str(), CAP::ATTR_VALUE_INSTANCE_TYPE_TIME, "24", "0");
    Settings::add(instance, durations);
    // An unreported duration is shown as 0, current but not default, because the default mark
    // belongs to 24. A reported 8 likewise gives one instance that is current only.
    if (duration == kUnset)
        Settings::add(durations, Settings::instance("0", false, true));
    else
        Settings::add(durations, Settings::instance(Conversion::toString(duration), duration == 24, true));
}

Common::shared_ptr<Core::Capability> WriteManageControllerParameters::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    CapabilityPtr root(new Core::Capability());
    if (device.get() == nullptr) return root;
    // Without a controller below the device only the device's own settings can be offered.
    const DevicePtr controller = Settings::firstControllerBelow(device);
    // The null test has to come first, because the call below dereferences the controller.
    if (controller.get() != nullptr &&
        Settings::hasText(controller, AC::ATTR_NAME_CACHE_BOARD_PRESENT, AC::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE) &&
        Settings::hasNonZero(controller, AC::ATTR_NAME_BATTERY_PACK_COUNT))
        Settings::add(root, cacheRatioClass(device, *controller, arrayControllerFinder(device)));
    // The controller can still be null here, so this condition relies on hasNonZero accepting an
    // empty pointer.
    if (Settings::hasNonZero(controller, AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE) ||
        Settings::hasNonZero(controller, AC::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC))
        Settings::add(root, priorityClass(device, AC::ATTR_NAME_EXPAND_PRIORITY, AC::ATTR_VALUE_EXPAND_PRIORITY_HIGH,
                                          AC::ATTR_VALUE_EXPAND_PRIORITY_MEDIUM, AC::ATTR_VALUE_EXPAND_PRIORITY_LOW));
    Settings::add(root, priorityClass(device, AC::ATTR_NAME_REBUILD_PRIORITY, AC::ATTR_VALUE_REBUILD_PRIORITY_HIGH,
                                      AC::ATTR_VALUE_REBUILD_PRIORITY_MEDIUM, AC::ATTR_VALUE_REBUILD_PRIORITY_LOW));

    // The write takes the timeout as given, so the limits published with this class are what tells
    // a caller the valid range.
    CapabilityPtr timeout(new Core::CapabilityClass(
        AC::ATTR_NAME_POST_PROMPT_TIMEOUT, CAP::ATTR_VALUE_INSTANCE_TYPE_TIME, CAP::ATTR_VALUE_CARDINALITY_SINGLE,
        CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_OPEN));
    currentThenDefault(timeout, device->getValueFor(AC::ATTR_NAME_POST_PROMPT_TIMEOUT),
                       Conversion::toString(ReadArrayControllerInfo::POST_PROMPT_TIMEOUT_DEFAULT));
    timeout->Receive(Core::Attribute(CAP::ATTR_NAME_MAXIMUM_VALUE,
                                     Conversion::toString(ReadArrayControllerInfo::POST_PROMPT_TIMEOUT_MAX)));
    timeout->Receive(Core::Attribute(CAP::ATTR_NAME_MINIMUM_VALUE,
                                     Conversion::toString(ReadArrayControllerInfo::POST_PROMPT_TIMEOUT_MIN)));
    Settings::add(root, timeout);

    // The priority class carries the delay class inside it, so the delay is offered on its own
    // just when no priority was reported. visitBMICDevice makes the matching choice between its
    // two ways of writing a delay.
    if (device->hasAttribute(AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY))
        Settings::add(root, surfacePriorityClass(device));
    else if (device->hasAttribute(AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY))
        Settings::add(root, delayClass(device));
    return root;
}

}  // namespace Operations
