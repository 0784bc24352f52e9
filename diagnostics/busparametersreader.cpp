// The bus parameters of a drive-cage or enclosure position in a report: connection flags (read
// by the controller's SAS support), the SEPs and expanders on the bus, I/O-module and path
// failures, zoned bays, fan and power-supply modules, and the extended drive maps.
#include "commands/commandtraits.h"
#include "commands/packbmicdetail.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"
#include "commands/structures/layout_limits.h"
#include "commands/typeproxy.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"
#include "schema/sep.h"

#include <algorithm>

namespace Operations {

namespace {

using namespace DiagnosticRows;
using DiagnosticTree::ValueMap;
namespace Composite = Interface::DiagnosticMod::AttributeComposite;
namespace DC = Interface::DiagnosticMod::DriveCage;
namespace SE = Interface::DiagnosticMod::StorageEnclosure;

// Looks up members of _SENSE_BUS_PARAMETERS by name and yields the name together with its field,
// so the tables below need no hand-written member offsets.
constexpr MembersOf<_SENSE_BUS_PARAMETERS> kBus{};

// Bit 5 of bMoreControllerFlags in the identify data: the controller supports SAS.
constexpr unsigned char kSasSupported = 0x20;
// The zoned-bay map is 32 bytes, of which the first 128 bits are reported.
constexpr uint32_t kZonedBays = 128;
// Length of the count block at the start of the module data. Byte 0 is read as the number of fans
// and byte 1 as the number of power supplies; the status bytes begin after all sixteen.
constexpr unsigned int kModuleCountBytes = 16;

// Builds the row of one connection flag: a set bit gives `value` with `status`, a clear bit gives
// nothing (kNone), and the row counts just where `guard` holds. The member name is turned into
// text for kBus, so it has to match the structure member exactly.
#define KDX_CONNECTION(member, bit, value, status, guard) \
    { kBus(#member), bit, DC::ATTR_NAME_CONNECTION_FLAG, {DC::value, status}, kNone, guard }

// Both connectors in use at once is an error of each.
constexpr Field kConnectionFlags = kBus("wConnectionFlags").field;
// A guard names a field, the bits that must be set and the bits that must be clear. With flags
// 0x03 both connectors are in use, so kInternalToo and kExternalToo hold and each connector is
// reported as critical. With 0x01 kInternalNot holds instead, and the external connector is listed
// without a status.
constexpr Guard kInternalToo = {kConnectionFlags, 0x02, 0};
constexpr Guard kInternalNot = {kConnectionFlags, 0, 0x02};
constexpr Guard kExternalToo = {kConnectionFlags, 0x01, 0};
constexpr Guard kExternalNot = {kConnectionFlags, 0, 0x01};

// The lower byte, applied whatever the controller supports. Bits 0 and 1 have two rows each, whose
// guards exclude one another, so a set bit is reported once: with a critical status or with none.
constexpr BitRow kConnectionRows[] = {
    KDX_CONNECTION(wConnectionFlags, 0, ATTR_VALUE_CONNECTION_FLAG_EXTERNAL_CONNECTOR_IS_USED, kCritical, kInternalToo),
    KDX_CONNECTION(wConnectionFlags, 0, ATTR_VALUE_CONNECTION_FLAG_EXTERNAL_CONNECTOR_IS_USED, nullptr, kInternalNot),
    KDX_CONNECTION(wConnectionFlags, 1, ATTR_VALUE_CONNECTION_FLAG_INTERNAL_CONNECTOR_IS_USED, kCritical, kExternalToo),
    KDX_CONNECTION(wConnectionFlags, 1, ATTR_VALUE_CONNECTION_FLAG_INTERNAL_CONNECTOR_IS_USED, nullptr, kExternalNot),
    KDX_CONNECTION(wConnectionFlags, 2, ATTR_VALUE_CONNECTION_FLAG_DOWNGRADED_FROM_WIDE_TO_NARROW, kWarning, kAlways),
    KDX_CONNECTION(wConnectionFlags, 3, ATTR_VALUE_CONNECTION_FLAG_SERVENTA_STORAGE_DETECTED, nullptr, kAlways),
    KDX_CONNECTION(wConnectionFlags, 4, ATTR_VALUE_CONNECTION_FLAG_UNSUPPORTED_BACKPLANE_ATTACHED_TO_BUS, kWarning,
                   kAlways),
    KDX_CONNECTION(wConnectionFlags, 5, ATTR_VALUE_CONNECTION_FLAG_ENCLOSURE_INTERRUPT_TEST_FAILED, kWarning, kAlways),
    KDX_CONNECTION(wConnectionFlags, 6, ATTR_VALUE_CONNECTION_FLAG_PROTOCOL_CHIP_NOT_PRESENT, kWarning, kAlways),
    KDX_CONNECTION(wConnectionFlags, 7, ATTR_VALUE_CONNECTION_FLAG_BACKPLANE_SELECTION_ERROR, kWarning, kAlways),
};

// The upper byte as a parallel bus reads it.
constexpr BitRow kParallelConnectionRows[] = {
    KDX_CONNECTION(wConnectionFlags, 12, ATTR_VALUE_CONNECTION_FLAG_TERMINATION_POWER_ERROR, kCritical, kAlways),
    KDX_CONNECTION(wConnectionFlags, 15, ATTR_VALUE_CONNECTION_FLAG_CONNECTION_ERROR, kCritical, kAlways),
};

// The upper byte as a SAS controller reads it.
constexpr BitRow kSasConnectionRows[] = {
    KDX_CONNECTION(wConnectionFlags, 8, ATTR_VALUE_CONNECTION_FLAG_PSOC_OUT_OF_REVISION, kCritical, kAlways),
    KDX_CONNECTION(wConnectionFlags, 9, ATTR_VALUE_CONNECTION_FLAG_PSOC_ERROR, kCritical, kAlways),
    KDX_CONNECTION(wConnectionFlags, 10, ATTR_VALUE_CONNECTION_FLAG_PHY_ERRORS_DETECTED, kWarning, kAlways),
    KDX_CONNECTION(wConnectionFlags, 11, ATTR_VALUE_CONNECTION_FLAG_SGPIO_ERROR, kCritical, kAlways),
    KDX_CONNECTION(wConnectionFlags, 12, ATTR_VALUE_CONNECTION_FLAG_SINGLE_PORTED_DEVICE_WHERE_ONLY_IO_MODULE_2_PRESENT,
                   kCritical, kAlways),
    KDX_CONNECTION(wConnectionFlags, 13,
                   ATTR_VALUE_CONNECTION_FLAG_REDUNDANT_IO_MODULES_NOT_CABLED_FOR_GOOD_FAULT_TOLERANCE, kWarning,
                   kAlways),
    KDX_CONNECTION(wConnectionFlags, 14, ATTR_VALUE_CONNECTION_FLAG_IO_MODULES_HAVE_MULTIPLE_PATHS_TO_CONTROLLER,
                   kWarning, kAlways),
    KDX_CONNECTION(wConnectionFlags, 15, ATTR_VALUE_CONNECTION_FLAG_BOX_FAILURE_DUE_TO_PRIMARY_IO_MODULE, kCritical,
                   kAlways),
};

// Bit 2 is written out instead of using the macro because both of its states are reported: set
// means bay numbering, clear means ID numbering.
constexpr BitRow kMoreConnectionRows[] = {
    KDX_CONNECTION(bMoreConnectionFlags, 0, ATTR_VALUE_CONNECTION_FLAG_RUNNING_IN_LVD_MODE, nullptr, kAlways),
    KDX_CONNECTION(bMoreConnectionFlags, 1, ATTR_VALUE_CONNECTION_FLAG_DAUGHTERCARD_ATTACHED, nullptr, kAlways),
    {kBus("bMoreConnectionFlags"),
     2,
     DC::ATTR_NAME_CONNECTION_FLAG,
     {DC::ATTR_VALUE_CONNECTION_FLAG_USING_BAY_NUMBERING, nullptr},
     {DC::ATTR_VALUE_CONNECTION_FLAG_USING_ID_NUMBERING, nullptr},
     kAlways},
    KDX_CONNECTION(bMoreConnectionFlags, 3, ATTR_VALUE_CONNECTION_FLAG_UNSUPPORTED_FLASH_ROM, kCritical, kAlways),
    KDX_CONNECTION(bMoreConnectionFlags, 4, ATTR_VALUE_CONNECTION_FLAG_U160_DISABLED, kCritical, kAlways),
    KDX_CONNECTION(bMoreConnectionFlags, 5, ATTR_VALUE_CONNECTION_FLAG_BLINK_NOT_SUPPORTED, kInformational, kAlways),
    KDX_CONNECTION(bMoreConnectionFlags, 6, ATTR_VALUE_CONNECTION_FLAG_INCORRECT_CABLING, kCritical, kAlways),
    KDX_CONNECTION(bMoreConnectionFlags, 7, ATTR_VALUE_CONNECTION_FLAG_BOX_SUPPORTS_IO_MODULE_REDUNDANCY, nullptr,
                   kAlways),
};

// A map with any bit set is marked critical as a whole; these rows do not break out the single
// bits.
constexpr ValueRow kFailureRows[] = {
    {kBus("bIOModuleFailureMap"), Condition::NotZero, 0, nullptr, nullptr, nullptr, kCritical},
    {kBus("bRedundantPathFailureMap"), Condition::NotZero, 0, nullptr, nullptr, nullptr, kCritical},
};

// Both states have a text, so a bay whose bit is clear is reported as not zoned instead of being
// left out.
constexpr FixedMap kZonedBayMap = fixedMap(
    kBus("pbZonedInEnclosureBayMap"), kZonedBays, Association::None, DC::ATTR_NAME_ZONED_IN_ENCLOSURE_BAY,
    {DC::ATTR_VALUE_ZONED_IN_ENCLOSURE_BAY_TRUE, nullptr}, {DC::ATTR_VALUE_ZONED_IN_ENCLOSURE_BAY_FALSE, nullptr});

// The place of these two maps comes from an offset field in the reply and their length from the
// controller's drive count, so they cannot be fixed members like those above.
constexpr ExtendedMember kExtendedInstalledDrives = {"bExtendedInstalledDriveMap", "BYTE []",
                                                     kBus("wOffsetToExtendedInstalledDriveMap").field, 1};
constexpr ExtendedMember kExtendedBus = {"bExtendedBusMap", "BYTE []", kBus("wOffsetToExtendedBusMap").field, 1};

// Sends an identify command on each call. A failed command counts as no SAS support, so the caller
// then reads the upper flag byte the parallel way.
bool sasSupported(BMICDevice& device) {
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    if (!identify(device)) return false;
    return (identify.result()->bMoreControllerFlags & kSasSupported) != 0;
}

// Each count goes with the array of device numbers it describes; the SEP count also limits the
// array of SEP types.
constexpr MemberField kSepCount = kBus("bSEPCount");
constexpr MemberField kSepNumbers = kBus("wSEPDeviceNumbers");
constexpr MemberField kExpanderCount = kBus("bExpanderCount");
constexpr MemberField kExpanderNumbers = kBus("wExpanderDeviceNumbers");

// One index child per listed device, naming it by the number in its slot of the array.
void annotateDeviceNumbers(Section& section, const MemberField& array, const MemberField& count) {
    const unsigned int devices = static_cast<unsigned int>(section.reply().value(count.field));
    const unsigned int offset = array.field.offset;
    // The count comes from the reply itself, so each two-byte entry is also checked against the
    // end of the reply before it is read. If the array began at byte 40, the count were 8 and the
    // reply had 50 bytes, entries 0 to 4 would be read (the last at 48 and 49) and the loop would
    // stop at 5.
    for (unsigned int i = 0; i < devices && section.reply().holds(offset + 2 * i, 2); ++i) {
        const unsigned short number = static_cast<unsigned short>(section.reply().value({offset + 2 * i, 2}));
        section.appendIndex(array.member, static_cast<unsigned short>(i), Composite::ATTR_NAME_ASSOCIATION,
                            Core::AttributeValue(deviceNumberAssociationBig(number)));
    }
}

// Uses the same count as the SEP device numbers, so index i means the same SEP in both arrays. The
// types are one byte each, hence the step of one where the numbers step by two.
void annotateSepTypes(Section& section) {
    constexpr MemberField kSepTypes = kBus("bSEPDeviceTypes");
    const unsigned int offset = kSepTypes.field.offset;
    const unsigned int seps = static_cast<unsigned int>(section.reply().value(kSepCount.field));
    // The type is fetched through the raw byte pointer, so holds has to be asked first.
    for (unsigned int i = 0; i < seps && section.reply().holds(offset + i, 1); ++i)
        section.appendIndex(kSepTypes.member, static_cast<unsigned short>(i), Composite::ATTR_NAME_META_VALUE,
                            metaPair(Interface::StorageMod::SEP::ATTR_NAME_SEP_TYPE,
                                     Schema::SEP::sepType(section.reply().bytes()[offset + i])));
}

// The low two bits pick the text: 0 OK, 1 degraded, 2 failed, 3 missing. The upper bits are
// ignored, so 0x06 reads as failed, and the mask keeps the index within the four entries of either
// table.
const char* moduleStatus(unsigned char status, bool fan) {
    static const char* const kFan[] = {SE::ATTR_VALUE_FAN_MODULE_STATUS_OK, SE::ATTR_VALUE_FAN_MODULE_STATUS_DEGRADED,
                                       SE::ATTR_VALUE_FAN_MODULE_STATUS_FAILED,
                                       SE::ATTR_VALUE_FAN_MODULE_STATUS_MISSING};
    static const char* const kPower[] = {
        SE::ATTR_VALUE_POWER_SUPPLY_MODULE_STATUS_OK, SE::ATTR_VALUE_POWER_SUPPLY_MODULE_STATUS_DEGRADED,
        SE::ATTR_VALUE_POWER_SUPPLY_MODULE_STATUS_FAILED, SE::ATTR_VALUE_POWER_SUPPLY_MODULE_STATUS_MISSING};
    return (fan ? kFan : kPower)[status & 0x03];
}

// A member the reflection table does not describe, over bytes that lie inside the reply.
DiagnosticTree::NodePtr appendSynthesized(Section& section, const char* name, const Core::AttributeValue& size,
                                          const Core::AttributeValue& offset, unsigned int start, unsigned int length) {
    // Size and offset arrive as finished attribute values because the callers report them in
    // different integer types; start and length are the plain numbers used to fetch the bytes.
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_TYPE)] = Core::AttributeValue(Common::string("BYTE []"));
    values[Common::string(Composite::ATTR_NAME_SIZE)] = size;
    values[Common::string(Composite::ATTR_NAME_OFFSET)] = offset;
    values[Common::string(Composite::ATTR_NAME_NAME)] = Core::AttributeValue(Common::string(name));
    // No bounds are checked here: the caller must already have limited start and length to the
    // reply.
    values[Common::string(Composite::ATTR_NAME_VALUE)] =
        Core::AttributeValue(toNumberTypeProxyWithSize(section.reply().bytes() + start, length));
    return DiagnosticTree::appendNode(section.structure(), Composite::ATTR_NAME_MEMBER, values);
}

// One index child per module with its state; the run stops at the end of the reply.
void annotateModules(Section& section, const char* member, const char* metaName, unsigned int start, unsigned int count,
                     bool fan) {
    // The bytes are indexed without a test, so count must already be cut to the reply;
    // annotateModuleBlock passes fanBytes and supplyBytes, not the stated counts.
    for (unsigned int i = 0; i < count; ++i)
        section.appendIndex(member, static_cast<unsigned short>(i), Composite::ATTR_NAME_META_VALUE,
                            metaPair(metaName, moduleStatus(section.reply().bytes()[start + i], fan)));
}

void appendCountIndex(Section& section, int index, const char* metaName, unsigned char count) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(index);
    values[Common::string(Composite::ATTR_NAME_META_VALUE)] =
        Core::AttributeValue(Core::Attribute(Common::string(metaName), Core::AttributeValue(count)));
    // Finds the member by name, so appendSynthesized must have added pbModuleCount before this is
    // called.
    DiagnosticTree::appendNode(DiagnosticTree::findComposite(section.structure(), "pbModuleCount"),
                               Composite::ATTR_NAME_INDEX, values);
}

// The fan and power-supply module block, read only where its sixteen count bytes lie inside
// both the structure's own length and the reply.
void annotateModuleBlock(Section& section) {
    constexpr MemberField kModules = kBus("wOffsetToElementTypeModules");
    constexpr MemberField kTotalLength = kBus("dwTotalStructureLength");
    const Reply& reply = section.reply();
    const uint64_t block = reply.value(kModules.field);
    // A zero offset is taken as no module block. Otherwise the block must start below the stated
    // structure length, and its sixteen count bytes must fit in the reply. From here on start + 16
    // does not exceed the reply length, which the subtraction for fanBytes relies on.
    if (block == 0 || block >= reply.value(kTotalLength.field) || !reply.holds(block, kModuleCountBytes)) return;
    // Narrowed from 64 bits only after the checks above, so an oversized offset is turned away
    // before it could be cut down to a small one.
    const unsigned int start = static_cast<unsigned int>(block);
    const unsigned char fans = reply.bytes()[start];
    const unsigned char supplies = reply.bytes()[start + 1];
    // The member has to exist before the two count entries can be hung below it.
    appendSynthesized(section, "pbModuleCount", Core::AttributeValue(static_cast<int>(kModuleCountBytes)),
                      Core::AttributeValue(static_cast<unsigned short>(start)), start, kModuleCountBytes);
    appendCountIndex(section, 0, SE::ATTR_NAME_FAN_MODULE_COUNT, fans);
    appendCountIndex(section, 1, SE::ATTR_NAME_POWER_SUPPLY_MODULE_COUNT, supplies);

    const unsigned int fanStart = start + kModuleCountBytes;
    // Cuts the stated number of fans to what was received. With start 200, 6 fans and a reply of
    // 220 bytes, fanStart is 216 and 4 status bytes are used. A block that ends exactly with the
    // reply gives 0 and an empty member.
    const unsigned int fanBytes = std::min<unsigned int>(fans, reply.length() - fanStart);
    appendSynthesized(section, "pbFanModuleStatus", Core::AttributeValue(static_cast<unsigned char>(fanBytes)),
                      Core::AttributeValue(static_cast<int>(fanStart)), fanStart, fanBytes);
    annotateModules(section, "pbFanModuleStatus", SE::ATTR_NAME_FAN_MODULE_STATUS, fanStart, fanBytes, true);

    // Power supplies follow the stated number of fans, not the cut one. In the same example
    // supplyStart is 216 + 6 = 222, beyond the 220 bytes received. The comparison must come before
    // the unsigned subtraction, which would otherwise wrap to a huge number and let the full
    // stated count through.
    const unsigned int supplyStart = fanStart + fans;
    const unsigned int supplyBytes =
        supplyStart >= reply.length() ? 0 : std::min<unsigned int>(supplies, reply.length() - supplyStart);
    // The member is added even when no supply byte was received, with size 0. Its offset attribute
    // keeps the computed position, while the position used for reading is held to the reply
    // length, so the pointer never goes further than the end of the data.
    appendSynthesized(
        section, "pbPowerSupplyModuleStatus", Core::AttributeValue(static_cast<unsigned char>(supplyBytes)),
        Core::AttributeValue(static_cast<int>(supplyStart)), std::min(supplyStart, reply.length()), supplyBytes);
    annotateModules(section, "pbPowerSupplyModuleStatus", SE::ATTR_NAME_POWER_SUPPLY_MODULE_STATUS, supplyStart,
                    supplyBytes, false);
}

void annotateExtendedMap(Section& section, const ExtendedMember& member, unsigned int physicalDrives) {
    // One bit per drive, rounded up to whole bytes: 100 drives ask for (100 + 7) / 8 = 13 bytes.
    const ExtendedPart part = section.appendExtended(member, (physicalDrives + 7) / 8);
    // The map is applied to the bits of the part that was found. 13 bytes make 104 bits, so the
    // padding after drive 100 is covered too.
    if (part.present())
        section.applyMap(MapRow{member.name, Association::DeviceBig, nullptr, kNone, kNone}, part.offset,
                         8 * part.size);
}

}  // namespace

// Reads the bus parameters into a structure node below parent, then adds meaning to its members in
// steps that share one Section. The steps after the first read work on the bytes already fetched
// and on the device's drive limit.
void ReadDeviceDiagnosticInfo::GetSenseBusParameters(BMICDevice& device, NodePtr parent, const unsigned char& target,
                                                     const unsigned char& bus) {
    // Decides nothing but how the upper byte of the connection flags is read further down.
    const bool sas = sasSupported(device);
    SenseControllerCommand<SenseBusParametersTrait> sense(PACK_BMIC_DETAIL(0, 0, target, bus), 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, device, "SENSE_BUS_PARAMETERS", parent);
    // Without a structure node there is nothing to annotate, so the report simply lacks this
    // section.
    if (structure.get() == nullptr) return;
    // Pairs the bytes with the size of the result; the holds and length tests in the helpers are
    // made against that size.
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()));
    section.apply(kConnectionRows);
    // Bits 8 to 15 mean different things to the two kinds of controller, so exactly one table may
    // be applied. Bit 12, for example, is a termination power error on a parallel bus, but on SAS
    // a single-ported device with only I/O module 2 present.
    if (sas)
        section.apply(kSasConnectionRows);
    else
        section.apply(kParallelConnectionRows);
    annotateDeviceNumbers(section, kSepNumbers, kSepCount);
    annotateDeviceNumbers(section, kExpanderNumbers, kExpanderCount);
    section.apply(kMoreConnectionRows);
    annotateSepTypes(section);
    section.apply(kFailureRows);
    section.apply(kZonedBayMap);
    annotateModuleBlock(section);
    // The extended maps are read just for controllers that can hold more drives than the fixed
    // limit; one exactly at the limit skips them. Both maps are sized by the most drives the
    // controller can have, not by the number installed.
    if (device.maxPhysicalUnits() > LayoutLimits::FIXED_PHYSICAL_DRIVES) {
        annotateExtendedMap(section, kExtendedInstalledDrives, device.maxPhysicalUnits());
        annotateExtendedMap(section, kExtendedBus, device.maxPhysicalUnits());
    }
}

}  // namespace Operations
