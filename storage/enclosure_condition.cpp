/*
 * Turns one bus reply into the condition texts an enclosure shows, and merges the replies of
 * further locations into them. conditionOf decodes the alarm bytes into a Condition, and
 * overallStatus derives the status from its components. A new enclosure gets that condition plus
 * its bus mode, multi-domain status, inquiry texts and paths. A further location is compared with
 * what the enclosure already has published, so the device's own attributes are the only state
 * carried between calls, and publishForNewEnclosure has to run before mergeFurtherLocation.
 */
#include "storage/enclosure_condition.h"

#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "core/attributevalue.h"
#include "storage/discovery_support.h"
#include "storage/path_members.h"
#include "storage/wire_text.h"

namespace EnclosureCondition {

namespace {

using namespace DiscoverySupport;
namespace SE = Interface::StorageMod::StorageEnclosure;

// The three valid masks select bits of bValidAlarmBits, which tell whether a component is reported
// at all. The other two masks belong to different words: dwYetMoreControllerFlags and
// wConnectionFlags.
constexpr unsigned char kFanValid = 0x01;
constexpr unsigned char kTemperatureValid = 0x02;
constexpr unsigned char kPowerValid = 0x08;
constexpr uint32_t kReportsMultiDomainPaths = 0x20000;
constexpr uint16_t kCablingNotRecommended = 0x6000;

// Severity of a component's value: the higher, the worse; 0 for a value not reported.
int severity(const Common::string& value) {
    // Ranks are digit texts so that a row can be a plain pair of strings. The lookup takes the
    // first matching row, so a text that several components share needs the same rank in each of
    // its rows.
    const char* const ranked[][2] = {
        {SE::ATTR_VALUE_FAN_STATUS_OK, "1"},
        {SE::ATTR_VALUE_FAN_STATUS_DEGRADED, "2"},
        {SE::ATTR_VALUE_FAN_STATUS_FAILURE, "3"},
        {SE::ATTR_VALUE_TEMPERATURE_STATUS_OK, "1"},
        {SE::ATTR_VALUE_TEMPERATURE_STATUS_WARNING_CONDITION, "2"},
        {SE::ATTR_VALUE_TEMPERATURE_STATUS_CRITICAL_CONDITION, "3"},
        {SE::ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT, "1"},
        {SE::ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT_DEGRADED, "2"},
        {SE::ATTR_VALUE_STATUS_OK, "1"},
        {SE::ATTR_VALUE_STATUS_DEGRADED, "2"},
        {SE::ATTR_VALUE_STATUS_CRITICAL, "3"},
    };
    for (const auto& row : ranked)
        if (value == row[0]) return row[1][0] - '0';
    // The not-redundant power supply text has no row, so it ranks 0 like an empty text and gives
    // way to either redundant value in a merge.
    return 0;
}

// On a tie the first argument stays. The result refers to one of the arguments, so a caller that
// passes a temporary must copy it within the same statement, as mergeFurtherLocation does.
const Common::string& worse(const Common::string& a, const Common::string& b) {
    return severity(b) > severity(a) ? b : a;
}

Common::string overallStatus(const Condition& c) {
    // Only the fan and the temperature can make the enclosure critical; a power supply degrades it
    // at worst.
    if (c.fan == SE::ATTR_VALUE_FAN_STATUS_FAILURE ||
        c.temperature == SE::ATTR_VALUE_TEMPERATURE_STATUS_CRITICAL_CONDITION)
        return SE::ATTR_VALUE_STATUS_CRITICAL;
    if (c.fan == SE::ATTR_VALUE_FAN_STATUS_DEGRADED ||
        c.powerSupply == SE::ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT_DEGRADED ||
        c.temperature == SE::ATTR_VALUE_TEMPERATURE_STATUS_WARNING_CONDITION)
        return SE::ATTR_VALUE_STATUS_DEGRADED;
    // Components that are empty match neither test, so a location that reports nothing counts as
    // OK.
    return SE::ATTR_VALUE_STATUS_OK;
}

// A missing attribute reads as empty text, which ranks 0 in worse and so yields to a ranked value.
Common::string valueOf(const Core::Device& device, const char* name) {
    return device.hasAttribute(name) ? device.getValueFor(name) : Common::string();
}

void publishCondition(Core::Device& enclosure, const Condition& c) {
    publishText(enclosure, SE::ATTR_NAME_FAN_STATUS, c.fan);
    publishText(enclosure, SE::ATTR_NAME_POWER_SUPPLY_STATUS, c.powerSupply);
    publishText(enclosure, SE::ATTR_NAME_TEMPERATURE_STATUS, c.temperature);
    publishText(enclosure, SE::ATTR_NAME_STATUS, c.status);
}

// Hands the value on without looking at it, so an empty text is passed to the publisher as well.
void publishAlways(Core::Device& device, const char* name, const Core::AttributeValue& value) {
    Core::AttributePublisher::PublishAttribute(device, Core::Attribute(name, value));
}

void publishPaths(Core::Device& enclosure, const _SENSE_BUS_PARAMETERS& bus) {
    typedef Common::map<Common::string, Core::AttributeValue, Common::DefaultAllocator> PathEntry;
    typedef Common::list<Core::AttributeValue, Common::DefaultAllocator> PathList;
    const unsigned char present = bus.bRedundantPathPresentMap;
    const unsigned char failed = bus.bRedundantPathFailureMap;
    const unsigned char active = bus.bActivePathNumber;
    PathList paths;
    for (unsigned int i = 0; i < PathMembers::kPaths; ++i) {
        // A path is listed when either map has its bit, so a failed path appears even if it is no
        // longer marked present. With present 0x01 and failed 0x02, paths 0 and 1 are both listed,
        // the second as a path failure.
        if (((present | failed) & (1u << i)) == 0) continue;
        PathEntry entry;
        entry[Interface::StorageMod::DriveCage::ATTR_NAME_PORT] = Core::AttributeValue(PathMembers::port(bus, i));
        entry[SE::ATTR_NAME_BOX] = Core::AttributeValue(decimal(PathMembers::box(bus, i)));
        entry[SE::ATTR_NAME_MULTI_DOMAIN_STATUS] =
            Core::AttributeValue((failed & (1u << i)) != 0 ? SE::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                                                           : SE::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK);
        // The active path is a path index, not a bit map like the other two, so it is compared
        // with i directly.
        entry[SE::ATTR_NAME_IS_PATH_ACTIVE] = Core::AttributeValue(active == i ? SE::ATTR_VALUE_IS_PATH_ACTIVE_TRUE
                                                                               : SE::ATTR_VALUE_IS_PATH_ACTIVE_FALSE);
        paths.push_back(Core::AttributeValue(entry));
    }
    // With no path in either map the attribute is left unpublished rather than published as an
    // empty list.
    if (paths.empty()) return;
    Core::AttributePublisher::Publish(
        enclosure, Core::Attribute(SE::ATTR_NAME_MULTI_DOMAIN_PATHS, Core::AttributeValue(paths)), false);
}

}  // namespace

// For example, valid bits 0x0B with alarm 0x08 and temperature 0x02 give an OK fan, a degraded
// redundant power supply and a critical temperature, hence a critical status.
Condition conditionOf(const _SENSE_BUS_PARAMETERS& bus) {
    const unsigned char valid = bus.alarmData.bValidAlarmBits;
    const unsigned char alarm = bus.alarmData.bAlarmStatus;
    const unsigned char temp = bus.alarmData.bTempStatus;
    Condition c;
    // Without its valid bit the fan text stays empty, and the alarm bits for it are not looked at.
    if ((valid & kFanValid) != 0)
        c.fan = (alarm & 0x10) != 0   ? SE::ATTR_VALUE_FAN_STATUS_DEGRADED
                : (alarm & 0x01) != 0 ? SE::ATTR_VALUE_FAN_STATUS_FAILURE
                                      : SE::ATTR_VALUE_FAN_STATUS_OK;
    // Unlike the fan and the temperature, the power supply always gets a text: a clear valid bit
    // means not redundant.
    if ((valid & kPowerValid) == 0)
        c.powerSupply = SE::ATTR_VALUE_POWER_SUPPLY_STATUS_NOT_REDUNDANT;
    else
        c.powerSupply = (alarm & 0x08) != 0 ? SE::ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT_DEGRADED
                                            : SE::ATTR_VALUE_POWER_SUPPLY_STATUS_REDUNDANT;
    if ((valid & kTemperatureValid) != 0)
        c.temperature = (temp & 0x01) != 0   ? SE::ATTR_VALUE_TEMPERATURE_STATUS_WARNING_CONDITION
                        : (temp & 0x02) != 0 ? SE::ATTR_VALUE_TEMPERATURE_STATUS_CRITICAL_CONDITION
                                             : SE::ATTR_VALUE_TEMPERATURE_STATUS_OK;
    // Has to come after the three components, since the status is worked out from them.
    c.status = overallStatus(c);
    return c;
}

void publishForNewEnclosure(Core::Device& enclosure, const _SENSE_BUS_PARAMETERS& bus,
                            const _IDENTIFY_CONTROLLER& identify, bool sas) {
    // The bus mode comes from the fifteenth character of the product id: 'D' means duplex and any
    // other character simplex.
    if (!sas)
        publishText(enclosure, SE::ATTR_NAME_BUS_MODE,
                    bus.boxInquiryData.sProductID[14] == 'D' ? SE::ATTR_VALUE_BUS_MODE_DUPLEX
                                                             : SE::ATTR_VALUE_BUS_MODE_SIMPLEX);
    publishCondition(enclosure, conditionOf(bus));
    const unsigned char present = bus.bRedundantPathPresentMap;
    const unsigned char failed = bus.bRedundantPathFailureMap;
    // A failed path outranks the cabling advice, and either bit of the cabling mask is enough for
    // it. With present 0x03, failed 0 and connection flags 0x2000 the status is cabling not
    // recommended.
    if ((present | failed) != 0) {
        const uint16_t connection = bus.wConnectionFlags;
        const char* status = failed != 0 ? SE::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE
                             : (connection & kCablingNotRecommended) != 0
                                 ? SE::ATTR_VALUE_MULTI_DOMAIN_STATUS_CABLING_NOT_RECOMMENDED
                                 : SE::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK;
        publishAlways(enclosure, SE::ATTR_NAME_MULTI_DOMAIN_STATUS, Core::AttributeValue(status));
    }
    const unsigned char inquiryValid = bus.bInquiryValid;
    if (sas && inquiryValid != 0) {
        publishAlways(enclosure, SE::ATTR_NAME_PRODUCT_ID,
                      Core::AttributeValue(wireText(bus.boxInquiryData.sProductID)));
        publishAlways(enclosure, SE::ATTR_NAME_VENDOR_ID, Core::AttributeValue(wireText(bus.boxInquiryData.sVendorID)));
        publishAlways(enclosure, SE::ATTR_NAME_FIRMWARE_REVISION,
                      Core::AttributeValue(wireText(bus.boxInquiryData.sProductRevision)));
    }
    const uint32_t moreFlags = identify.dwYetMoreControllerFlags;
    // The path list depends on what the controller says it reports, whereas the multi-domain
    // status above depends only on the two maps.
    if ((moreFlags & kReportsMultiDomainPaths) != 0) publishPaths(enclosure, bus);
}

// Only the four condition texts are merged; bus mode, inquiry texts and paths stay as the first
// location set them.
void mergeFurtherLocation(Core::Device& enclosure, const _SENSE_BUS_PARAMETERS& bus) {
    const Condition here = conditionOf(bus);
    Condition merged;
    merged.fan = worse(valueOf(enclosure, SE::ATTR_NAME_FAN_STATUS), here.fan);
    merged.powerSupply = worse(valueOf(enclosure, SE::ATTR_NAME_POWER_SUPPLY_STATUS), here.powerSupply);
    merged.temperature = worse(valueOf(enclosure, SE::ATTR_NAME_TEMPERATURE_STATUS), here.temperature);
    // The status is derived from the merged components and then compared with the published one. A
    // published OK with a newly degraded fan becomes degraded, while a published critical status
    // stays critical.
    merged.status = worse(valueOf(enclosure, SE::ATTR_NAME_STATUS), overallStatus(merged));
    publishCondition(enclosure, merged);
}

}  // namespace EnclosureCondition
