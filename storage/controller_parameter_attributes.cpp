// A controller's (or storage system's) settings: POST prompt timeout, priorities, elevator sort,
// queue depth, the two policies, the drive write cache, the surface-scan and MNP delays.
#include "schema/arraycontroller.h"
#include "storage/lookupbyteword.h"
#include "storage/readarraycontrollerinfo.h"
#include "storage/reader_publishing.h"

#include <cstring>

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
using namespace ReaderPublishing;

// Pairs a raw queue depth from the parameter record with the attribute value published for it.
struct QueueDepthRow {
    uint16_t depth;
    const char* value;
};

// The match is exact, with no rounding to the nearest row. 0xFFFF is the record's way of saying
// automatic and not a real depth.
const QueueDepthRow kQueueDepths[] = {
    {2, AC::ATTR_VALUE_QUEUE_DEPTH_2},   {4, AC::ATTR_VALUE_QUEUE_DEPTH_4},
    {8, AC::ATTR_VALUE_QUEUE_DEPTH_8},   {16, AC::ATTR_VALUE_QUEUE_DEPTH_16},
    {32, AC::ATTR_VALUE_QUEUE_DEPTH_32}, {0xFFFF, AC::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC},
};

// The enclosure model whose drive write cache is settable whatever its controller's flags say,
// by its whole inquiry product identification.
const char kDriveWriteCacheEnclosure[] = "KDX SAS BOX 2000";

// What the controller-parameter read gives.
const char* const kParameterAttributes[] = {
    AC::ATTR_NAME_POST_PROMPT_TIMEOUT,
    AC::ATTR_NAME_EXPAND_PRIORITY,
    AC::ATTR_NAME_REBUILD_PRIORITY,
    AC::ATTR_NAME_ELEVATOR_SORT,
    AC::ATTR_NAME_QUEUE_DEPTH,
    AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
    AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY,
    AC::ATTR_NAME_DRIVE_WRITE_CACHE,
};

// The surface-scan attributes, all revoked on each read.
const char* const kSurfaceAttributes[] = {
    AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY,
    AC::ATTR_NAME_SUNDAY_SCHEDULE_START,     AC::ATTR_NAME_SUNDAY_SCHEDULE_DURATION,
    AC::ATTR_NAME_MONDAY_SCHEDULE_START,     AC::ATTR_NAME_MONDAY_SCHEDULE_DURATION,
    AC::ATTR_NAME_TUESDAY_SCHEDULE_START,    AC::ATTR_NAME_TUESDAY_SCHEDULE_DURATION,
    AC::ATTR_NAME_WEDNESDAY_SCHEDULE_START,  AC::ATTR_NAME_WEDNESDAY_SCHEDULE_DURATION,
    AC::ATTR_NAME_THURSDAY_SCHEDULE_START,   AC::ATTR_NAME_THURSDAY_SCHEDULE_DURATION,
    AC::ATTR_NAME_FRIDAY_SCHEDULE_START,     AC::ATTR_NAME_FRIDAY_SCHEDULE_DURATION,
    AC::ATTR_NAME_SATURDAY_SCHEDULE_START,   AC::ATTR_NAME_SATURDAY_SCHEDULE_DURATION,
};

// Per weekday from Sunday: the hour the scan may start and the hours it may run.
const char* const kScheduleAttributes[7][2] = {
    {AC::ATTR_NAME_SUNDAY_SCHEDULE_START, AC::ATTR_NAME_SUNDAY_SCHEDULE_DURATION},
    {AC::ATTR_NAME_MONDAY_SCHEDULE_START, AC::ATTR_NAME_MONDAY_SCHEDULE_DURATION},
    {AC::ATTR_NAME_TUESDAY_SCHEDULE_START, AC::ATTR_NAME_TUESDAY_SCHEDULE_DURATION},
    {AC::ATTR_NAME_WEDNESDAY_SCHEDULE_START, AC::ATTR_NAME_WEDNESDAY_SCHEDULE_DURATION},
    {AC::ATTR_NAME_THURSDAY_SCHEDULE_START, AC::ATTR_NAME_THURSDAY_SCHEDULE_DURATION},
    {AC::ATTR_NAME_FRIDAY_SCHEDULE_START, AC::ATTR_NAME_FRIDAY_SCHEDULE_DURATION},
    {AC::ATTR_NAME_SATURDAY_SCHEDULE_START, AC::ATTR_NAME_SATURDAY_SCHEDULE_DURATION},
};

// Tested in dwYetMoreControllerFlags. It is the same bit that the identity attributes report as
// the alternate surface delay algorithm, and when set it keeps all surface-scan attributes
// unpublished.
constexpr uint32_t kAlternateSurfaceDelay = 0x800;
// Also a bit of dwYetMoreControllerFlags. When set, the controller's flags no longer make the
// drive write cache settable.
constexpr uint32_t kDriveWriteCacheFixed = 0x4000;
// Belongs to bMoreControllerFlags, a different field from the two masks above; the values must not
// be combined into one test.
constexpr uint8_t kSasController = 0x20;

// The device has the extended settings: a controller that published this feature.
bool extendedParameters(const Core::Device& device) {
    // Presence is checked first, so the value is fetched only when the attribute exists. A device
    // whose identify information has not been published, or which has no such attribute, counts as
    // lacking the extended settings.
    return device.hasPrivateAttribute(AC::ATTR_NAME_VOD_SUPPORTED) &&
           device.getPrivateValueFor(AC::ATTR_NAME_VOD_SUPPORTED).toString() == AC::ATTR_VALUE_VOD_SUPPORTED_TRUE;
}

// Shared by the three publishers below, so they agree on what having no logical drives means.
unsigned short configuredCount(const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify) {
    return ConfiguredLogicalDriveCount(identify);
}

// With no logical drives the stored depth is ignored and the answer is automatic. Otherwise 16
// gives the value for 16, 0xFFFF gives automatic, and an unlisted depth such as 5 gives an empty
// string.
const char* queueDepth(unsigned short configured, uint16_t depth) {
    if (configured == 0) return AC::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC;
    for (const QueueDepthRow& row : kQueueDepths)
        if (row.depth == depth) return row.value;
    return "";
}

}  // namespace

// Publishes in three stages: settings for any device, the extended ones, then the drive write
// cache. Both records must be present. Attributes skipped by a stage are not revoked here;
// forgetParameterInfo does that for the whole set.
void ReadArrayControllerInfo::publishParameterInfo(Core::Device& device,
                                                   const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                                   const Common::copy_ptr<_CONTROLLER_PARAMETERS>& parameters,
                                                   const Common::string& productId) {
    const _CONTROLLER_PARAMETERS& record = *parameters.get();
    const unsigned short configured = configuredCount(identify);
    // With no logical drives configured, the on/off settings below ignore their stored bits and
    // publish a fixed value.
    const bool drives = configured != 0;
    publishText(device, AC::ATTR_NAME_POST_PROMPT_TIMEOUT, decimal(record.bPOSTPromptTimeout));
    publishText(device, AC::ATTR_NAME_EXPAND_PRIORITY,
                Schema::ArrayController::expandPriority(configured, record.bExpandPriority));
    publishText(device, AC::ATTR_NAME_REBUILD_PRIORITY,
                Schema::ArrayController::rebuildPriority(configured, record.bRebuildPriority));
    // Needs the VOD attribute from the identify step. If that step has not run, these four
    // settings are skipped without an error.
    if (extendedParameters(device)) {
        const uint8_t flags = record.bControllerConfigurationFlags;
        // The sense is inverted: a nonzero elevator state means sorting is disabled. State 1 with
        // two logical drives gives DISABLED; state 0, or no logical drives, gives ENABLED.
        publishText(device, AC::ATTR_NAME_ELEVATOR_SORT,
                    flag(drives && record.bElevatorState != 0, AC::ATTR_VALUE_ELEVATOR_SORT_DISABLED,
                         AC::ATTR_VALUE_ELEVATOR_SORT_ENABLED));
        publishText(device, AC::ATTR_NAME_QUEUE_DEPTH, queueDepth(configured, record.wQueueDepth));
        // Bits 0x08 and 0x04 of the same byte drive this policy and the next independently. Flags
        // 0x08 with drives configured enables this one and leaves inconsistency repair disabled;
        // without drives both are disabled.
        publishText(device, AC::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
                    flag(drives && (flags & 0x08) != 0, AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED,
                         AC::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED));
        publishText(device, AC::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY,
                    flag(drives && (flags & 0x04) != 0, AC::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED,
                         AC::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED));
    }
    // A remote controller stops here, without a drive write cache attribute. The presence check
    // comes first because the device may have no location at all, and such a device carries on.
    if (device.hasAttribute(AC::ATTR_NAME_LOCATION) &&
        device.getValueFor(AC::ATTR_NAME_LOCATION) == AC::ATTR_VALUE_LOCATION_REMOTE)
        return;
    const _IDENTIFY_CONTROLLER& controller = *identify.get();
    const uint32_t moreFlags = controller.dwYetMoreControllerFlags;
    // Two separate ways to qualify: a SAS controller whose fixed bit is clear, or the named
    // enclosure. With 0x20 in bMoreControllerFlags and 0x4000 in moreFlags the first way fails,
    // and only a matching product id makes the cache settable.
    const bool settable =
        ((controller.bMoreControllerFlags & kSasController) != 0 && (moreFlags & kDriveWriteCacheFixed) == 0) ||
        productId == kDriveWriteCacheEnclosure;
    if (!settable) return;
    // Reached only when the cache can be set, so a missing attribute means not settable, while
    // DISABLED means settable but off or no logical drives.
    publishText(device, AC::ATTR_NAME_DRIVE_WRITE_CACHE,
                flag(drives && (record.bDriveConfigurationFlags & 0x01) != 0, AC::ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED,
                     AC::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED));
}

void ReadArrayControllerInfo::publishSurfaceStatusInfo(Core::Device& device,
                                                       const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                                       const Common::copy_ptr<_SURFACE_STATUS>& surface) {
    // Revoking comes before the early returns, so a read that stops partway cannot leave delays or
    // schedules from an earlier one.
    revokeAll(device, kSurfaceAttributes);
    const uint32_t flags = identify->dwYetMoreControllerFlags;
    if ((flags & kAlternateSurfaceDelay) != 0) return;
    const uint16_t tenths = surface->wSurfaceDelay;
    // Integer division drops the fraction: 35 is published as 3, and anything below 10 as 0.
    publishText(device, AC::ATTR_NAME_SURFACE_ANALYSIS_DELAY, decimal(static_cast<unsigned int>(tenths / 10)));

    // The controller's scan settings, when its record holds them whole.
    const uint32_t offset = surface->dwOffsetToControllerSurfaceAnalysis;
    // Offset 0 means there are no controller settings. The end is computed in 64 bits so that a
    // huge offset cannot wrap round and pass; settings ending exactly at the buffer's end are
    // accepted. On a refusal the delay above stays published.
    if (offset == 0 || static_cast<uint64_t>(offset) + sizeof(_SURFACE_ANALYSIS_SETTINGS) > surface.size()) return;
    _SURFACE_ANALYSIS_SETTINGS settings;
    // The offset counts bytes, hence the byte pointer. Copying into a local also avoids reading
    // the structure in place at an offset that may not be aligned for it.
    std::memcpy(&settings, reinterpret_cast<const unsigned char*>(surface.get()) + offset, sizeof(settings));
    // Clear options mean the scan waits for the controller to be idle, whatever its priority.
    const uint32_t options = settings.dwOptions;
    const uint16_t priority = settings.wSurfaceAnalysisPriority;
    publishText(device, AC::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY,
                Schema::ArrayController::surfaceAnalysisPriority(configuredCount(identify), options, priority, 0));
    // The day index is shared by both settings arrays and kScheduleAttributes, so the table must
    // keep Sunday at 0 and Saturday at 6.
    for (unsigned int day = 0; day < 7; ++day) {
        publishText(device, kScheduleAttributes[day][0], decimal(settings.bExpectedIdleTimeStart[day]));
        publishText(device, kScheduleAttributes[day][1], decimal(settings.bExpectedIdleTimeDuration[day]));
    }
}

void ReadArrayControllerInfo::publishMNPStatusInfo(Core::Device& device,
                                                   const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify,
                                                   const Common::copy_ptr<_MNP_STATUS>& mnp) {
    // Done before the feature test, so a device without the extended settings ends up with no MNP
    // delay at all.
    revokeAttribute(device, AC::ATTR_NAME_MNP_DELAY);
    if (!extendedParameters(device)) return;
    // The record's delay counts only when logical drives are configured; otherwise the default is
    // published in its place.
    const uint16_t delay = configuredCount(identify) != 0 ? static_cast<uint16_t>(mnp->wMNPDelay) : MNP_DEFAULT;
    publishText(device, AC::ATTR_NAME_MNP_DELAY, decimal(delay));
}

// Withdraws the whole set, including settings that the last read may have skipped. A new attribute
// in publishParameterInfo must be added to the list as well.
void ReadArrayControllerInfo::forgetParameterInfo(Core::Device& device) { revokeAll(device, kParameterAttributes); }

// Uses the same list that publishSurfaceStatusInfo clears at its start, so both leave the device
// in the same state.
void ReadArrayControllerInfo::forgetSurfaceStatusInfo(Core::Device& device) { revokeAll(device, kSurfaceAttributes); }

void ReadArrayControllerInfo::forgetMNPStatusInfo(Core::Device& device) {
    revokeAttribute(device, AC::ATTR_NAME_MNP_DELAY);
}

}  // namespace Operations
