#include "sim/bmic/bmic_replies.h"
#include "sim/state/controller_state_rows.h"
#include "sim/state/enclosure_rows.h"
#include "sim/state/kept_queries.h"
#include "sim/bmic/reply_record.h"
#include "sim/base/wire_text.h"

#include "commands/structures/enclosure_bus_inquiry_structures.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr uint8_t kEnclosureServicesDevice = 0x0D;
constexpr uint8_t kSepDeviceType = 0x06;
constexpr uint8_t kProcessorTarget = 0x0F;
constexpr size_t kDuplexMarkAt = 14;
constexpr int64_t kParallelDrivesPerBus = 16;
// Component status bytes: alarms enabled, installed, fault.
constexpr uint8_t kComponentAlarmsOn = 0x20;
constexpr uint8_t kComponentInstalled = 0x40;
constexpr uint8_t kComponentFault = 0x80;
constexpr uint16_t kSensorAlarmsOn = 0x2000;
constexpr uint16_t kSensorInstalled = 0x4000;
constexpr uint16_t kSensorFault = 0x8000;

void fillInquiry(_BOX_INQUIRY_DATA& inquiry, const std::string& product, const std::string& revision) {
    inquiry.bPeripheralType = kEnclosureServicesDevice;
    inquiry.bAdditionalLength = sizeof(_BOX_INQUIRY_DATA) - 5;
    copyText(inquiry.sVendorID, sizeof(inquiry.sVendorID), "QV", ' ');
    copyText(inquiry.sProductID, sizeof(inquiry.sProductID), product, ' ');
    copyText(inquiry.sProductRevision, sizeof(inquiry.sProductRevision), revision, ' ');
}

// The product text a location answers with: a half of a duplex enclosure marks itself.
std::string productAt(const EnclosureRow& e, const EnclosureLocation& location) {
    std::string product = e.product;
    product.resize(16, ' ');
    if (!location.half.empty()) {
        product[kDuplexMarkAt] = 'D';
        product[kDuplexMarkAt + 1] = location.half == "top" ? 'T' : 'B';
    }
    return product;
}

int64_t boxOf(const Statement& device) { return device.integer(1); }
int64_t busOf(const Statement& device) { return device.integer(0) / kParallelDrivesPerBus; }

// The drives behind a location: those in the enclosure's box on a SAS controller, those on the
// location's bus (sixteen a bus) on a parallel one. Every box of a controller is asked for in turn,
// so the boxes and buses of all its drives are read once.
std::vector<int64_t> drivesBehind(Database& db, const ControllerRow& c, const EnclosureRow& e,
                                  const EnclosureLocation& location) {
    const RowGroup groupOf = c.sas ? boxOf : busOf;
    const int64_t group = c.sas ? e.box : location.bus;
    std::vector<int64_t> drives =
        keptGroup(db, "SELECT number, box FROM physical_drives WHERE controller_id = ?1 ORDER BY number", c.configOwner,
                  groupOf, group);
    // A tape in one of the box's bays sits on the same bus as its disks.
    const std::vector<int64_t>& tapes =
        keptGroup(db, "SELECT number, box FROM tape_drives WHERE controller_id = ?1 ORDER BY number", c.configOwner,
                  groupOf, group);
    drives.insert(drives.end(), tapes.begin(), tapes.end());
    return drives;
}

void fillPaths(_SENSE_BUS_PARAMETERS& s, const EnclosureRow& e) {
    s.bRedundantPathPresentMap = e.pathPresent;
    s.bRedundantPathFailureMap = e.pathFailed;
    s.bActivePathNumber = e.activePath;
    char* ports[8] = {s.sMultiPathPort1, s.sMultiPathPort2, s.sMultiPathPort3, s.sMultiPathPort4,
                      s.sMultiPathPort5, s.sMultiPathPort6, s.sMultiPathPort7, s.sMultiPathPort8};
    uint8_t* boxes[8] = {&s.bMultiPathBox1, &s.bMultiPathBox2, &s.bMultiPathBox3, &s.bMultiPathBox4,
                         &s.bMultiPathBox5, &s.bMultiPathBox6, &s.bMultiPathBox7, &s.bMultiPathBox8};
    for (size_t i = 0; i < 8 && i < e.pathPorts.size(); ++i) {
        copyText(ports[i], 2, e.pathPorts[i]);
        if (i < e.pathBoxes.size()) *boxes[i] = static_cast<uint8_t>(e.pathBoxes[i]);
    }
}

// The box as the location answers for it: its inquiry, alarms, port, bays and serial number.
void fillBox(_SENSE_BUS_PARAMETERS& s, const EnclosureRow& e, const EnclosureLocation& location) {
    fillInquiry(s.boxInquiryData, productAt(e, location), e.revision);
    s.bInquiryValid = 1;
    s.bPhysicalBox = static_cast<uint8_t>(e.box);
    s.alarmData.bAlarmStatus = e.alarmStatus;
    s.alarmData.bTempStatus = e.temperatureStatus;
    s.alarmData.bValidAlarmBits = e.validAlarmBits;
    s.wConnectionFlags = e.connectionFlags;
    s.bSCSITargetID = kProcessorTarget;
    copyText(s.sPhysicalPort, sizeof(s.sPhysicalPort), e.port);
    s.bBayCount = static_cast<uint8_t>(e.bays);
    copyText(s.sChassisSerialNumber, sizeof(s.sChassisSerialNumber), e.serial);
}

// Its enclosure processor and expander, by their device numbers.
void fillProcessors(_SENSE_BUS_PARAMETERS& s, const EnclosureRow& e) {
    if (e.sepNumber >= 0) {
        s.bSEPCount = 1;
        s.bSEPDeviceTypes[0] = kSepDeviceType;
        s.wSEPDeviceNumbers[0] = static_cast<uint16_t>(e.sepNumber);
    }
    if (e.expanderNumber >= 0) {
        s.bExpanderCount = 1;
        s.wExpanderDeviceNumbers[0] = static_cast<uint16_t>(e.expanderNumber);
    }
}

}  // namespace

// Detail = target x 256 + bus on a parallel controller, the box index on a SAS one; a location
// without an enclosure is refused.
ControlOutcome senseBusParameters(Database& db, const ControllerRow& c, const BmicCommand& command,
                                  std::vector<uint8_t>& bytes) {
    const auto bus = static_cast<uint8_t>(command.detail);
    const auto target = static_cast<uint8_t>(command.detail >> 8);
    if (command.detail >> 16) return invalidField();
    auto enclosure = enclosureAtLocation(db, c.configOwner, c.sas, bus, target);
    if (!enclosure) return invalidField();
    const EnclosureRow& e = *enclosure;
    const auto location = std::find_if(e.locations.begin(), e.locations.end(),
                                       [&](const EnclosureLocation& l) { return l.bus == bus && l.target == target; });
    ReplyRecord<_SENSE_BUS_PARAMETERS> reply(bytes);
    auto& s = reply.head();
    fillBox(s, e, *location);
    fillProcessors(s, e);
    fillPaths(s, e);
    const std::vector<int64_t> drives = drivesBehind(db, c, e, *location);
    uint16_t installedOffset = 0, busOffset = 0;
    s.dwInstalledDriveMap = writeDriveMap(reply, c, s.pbBigInstalledDriveMap, installedOffset, drives);
    s.dwBusMap = writeDriveMap(reply, c, s.pbBigBusMap, busOffset, drives);
    s.wOffsetToExtendedInstalledDriveMap = installedOffset;
    s.wOffsetToExtendedBusMap = busOffset;
    s.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    s.dwFixedStructureLength = sizeof(_SENSE_BUS_PARAMETERS);
    s.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

// The storage system's own box: its fans, power supplies and sensors as its first enclosure
// reports them, and the box's inquiry data.
ControlOutcome senseExternalBoxParameters(Database& db, const ControllerRow& c, const BmicCommand&,
                                          std::vector<uint8_t>& bytes) {
    if (!c.remote()) return invalidOpcode();
    auto system = storageSystemRow(db, c.storageSystemId);
    if (!system) return invalidOpcode();
    ReplyRecord<_EXTERNAL_BOX_PARAMETERS> reply(bytes);
    auto& box = reply.head();
    const std::vector<EnclosureRow> boxes = enclosures(db, c.configOwner);
    const uint8_t valid = boxes.empty() ? 0x0B : boxes.front().validAlarmBits;
    const uint8_t alarm = boxes.empty() ? 0 : boxes.front().alarmStatus;
    const uint8_t temperature = boxes.empty() ? 0 : boxes.front().temperatureStatus;
    for (int i = 0; i < 2; ++i) {
        box.bFanStatus[i] = kComponentAlarmsOn | kComponentInstalled;
        box.bPowerSupplyStatus[i] = kComponentAlarmsOn | kComponentInstalled;
        box.bVoltageRegulatorModuleStatus[i] = kComponentAlarmsOn | kComponentInstalled;
    }
    if ((valid & 0x01) && (alarm & 0x11)) box.bFanStatus[1] |= kComponentFault;
    if ((valid & 0x08) && (alarm & 0x08)) box.bPowerSupplyStatus[1] |= kComponentFault;
    box.bTemperatureTripPoint = 65;
    box.bTemperatureAlarmPoint = 55;
    box.bTemperatureHysteresis = 5;
    box.wTemperatureSensorStatus[0] =
        kSensorAlarmsOn | kSensorInstalled | ((valid & 0x02) && (temperature & 0x03) ? kSensorFault : 0);
    fillInquiry(box.boxInquiryData, system->boxProduct.empty() ? system->productId : system->boxProduct, c.firmware);
    reply.finish();
    return {};
}

}  // namespace Sim
