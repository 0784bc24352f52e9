// The diagnostic report of a storage system: its controller's state, the enclosure's fan, power,
// voltage and temperature status, the connection names of its initiators and, on the models
// that keep them, its host attributes, host modes and access list.
#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/initiator_connection_structures.h"
#include "commands/sensecontrollercommand.h"
#include "commands/typeproxy.h"
#include "common/conversion.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"

#include <cstddef>
#include <cstdint>

namespace Operations {

namespace {

namespace Composite = Interface::DiagnosticMod::AttributeComposite;
namespace DSS = Interface::DiagnosticMod::StorageSystem;
using DiagnosticTree::appendMember;
using DiagnosticTree::appendNode;
using DiagnosticTree::NodePtr;
using DiagnosticTree::ValueMap;

// Bit 5 of bMoreControllerFlags: the controller supports SAS.
const unsigned char kSasFlag = 0x20;

// The status bits of one enclosure component kind, read from its array of eight elements.
struct StatusBit {
    // Counted from the least significant bit of the assembled element, so 5 to 7 in a one-byte
    // element and 13 to 15 in a two-byte one.
    int bit;
    const char* setValue;
    // The two warning flags are separate because the bad state differs by bit: a fault warns when
    // set, while the alarms bit warns when clear.
    bool setWarns;
    const char* clearValue;
    bool clearWarns;
};

struct StatusArray {
    // Has to equal the member name the structure walker recorded, since the node to annotate is
    // looked up by it.
    const char* member;
    // Byte offset of element 0 from the start of the reply. It is written by hand and must agree
    // with the member's place in the structure.
    unsigned int offset;
    // Serves both as the step between elements and as the number of bytes read for each.
    unsigned int elementWidth;  // bytes
    const char* metaName;
    // The loop over the bits visits all three entries, so a row must fill all three; one left out
    // would be zeroed and carry null texts.
    StatusBit bits[3];
};

// With eight elements the fan bytes fill offsets 0 to 7, power supplies 8 to 15, voltage
// regulators 16 to 23 and the two-byte temperature sensors 28 to 43.
constexpr unsigned int kStatusElements = 8;

// In each array the top three bits carry the meaning: fault highest, then installed, then alarms
// enabled. A missing component is reported without a warning; disabled alarms and faults are
// reported with one.
constexpr StatusArray kEnclosureStatus[] = {
    {"bFanStatus",
     0,
     1,
     DSS::ATTR_NAME_FAN_STATUS,
     {{5, DSS::ATTR_VALUE_FAN_STATUS_ALARMS_ENABLED, false, DSS::ATTR_VALUE_FAN_STATUS_ALARMS_DISABLED, true},
      {6, DSS::ATTR_VALUE_FAN_STATUS_INSTALLED, false, DSS::ATTR_VALUE_FAN_STATUS_NOT_INSTALLED, false},
      {7, DSS::ATTR_VALUE_FAN_STATUS_FAULT, true, DSS::ATTR_VALUE_FAN_STATUS_NO_FAULT, false}}},
    {"bPowerSupplyStatus",
     8,
     1,
     DSS::ATTR_NAME_POWER_SUPPLY_STATUS,
     {{5, DSS::ATTR_VALUE_POWER_SUPPLY_STATUS_ALARMS_ENABLED, false,
       DSS::ATTR_VALUE_POWER_SUPPLY_STATUS_ALARMS_DISABLED, true},
      {6, DSS::ATTR_VALUE_POWER_SUPPLY_STATUS_INSTALLED, false, DSS::ATTR_VALUE_POWER_SUPPLY_STATUS_NOT_INSTALLED,
       false},
      {7, DSS::ATTR_VALUE_POWER_SUPPLY_STATUS_FAULT, true, DSS::ATTR_VALUE_POWER_SUPPLY_STATUS_NO_FAULT, false}}},
    {"bVoltageRegulatorModuleStatus",
     16,
     1,
     DSS::ATTR_NAME_VOLTAGE_REGULATOR_MODULE_STATUS,
     {{5, DSS::ATTR_VALUE_VOLTAGE_REGULATOR_MODULE_STATUS_ALARMS_ENABLED, false,
       DSS::ATTR_VALUE_VOLTAGE_REGULATOR_MODULE_STATUS_ALARMS_DISABLED, true},
      {6, DSS::ATTR_VALUE_VOLTAGE_REGULATOR_MODULE_STATUS_INSTALLED, false,
       DSS::ATTR_VALUE_VOLTAGE_REGULATOR_MODULE_STATUS_NOT_INSTALLED, false},
      {7, DSS::ATTR_VALUE_VOLTAGE_REGULATOR_MODULE_STATUS_FAULT, true,
       DSS::ATTR_VALUE_VOLTAGE_REGULATOR_MODULE_STATUS_NO_FAULT, false}}},
    {"wTemperatureSensorStatus",
     28,
     2,
     DSS::ATTR_NAME_TEMPERATURE_SENSOR_STATUS,
     {{13, DSS::ATTR_VALUE_TEMPERATURE_SENSOR_STATUS_ALARMS_ENABLED, false,
       DSS::ATTR_VALUE_TEMPERATURE_SENSOR_STATUS_ALARMS_DISABLED, true},
      {14, DSS::ATTR_VALUE_TEMPERATURE_SENSOR_STATUS_INSTALLED, false,
       DSS::ATTR_VALUE_TEMPERATURE_SENSOR_STATUS_NOT_INSTALLED, false},
      {15, DSS::ATTR_VALUE_TEMPERATURE_SENSOR_STATUS_FAULT, true, DSS::ATTR_VALUE_TEMPERATURE_SENSOR_STATUS_NO_FAULT,
       false}}},
};

// An element as it lies in the reply: the command converts none of these members.
unsigned int littleEndianAt(const unsigned char* bytes, unsigned int width) {
    // Works from the last byte down, so the byte at the lowest address ends up least significant:
    // bytes 0x34, 0x12 with width 2 give 0x12 and then 0x1234. Reading byte by byte also makes the
    // result independent of the host's byte order and of alignment.
    unsigned int value = 0;
    for (unsigned int i = width; i > 0; --i) value = (value << 8) | bytes[i - 1];
    return value;
}

// Adds one bit-position node below an element's index node, describing the bit in whichever state
// it is in; a clear bit gets a node as well.
void appendStatusBit(const NodePtr& index, const char* metaName, const StatusBit& row, bool set) {
    ValueMap values;
    values[Common::string(Composite::ATTR_NAME_VALUE)] = Core::AttributeValue(row.bit);
    // The meta value is itself an attribute: its name is the component's status name and its value
    // the text for the bit's state.
    values[Common::string(Composite::ATTR_NAME_META_VALUE)] = Core::AttributeValue(
        Core::Attribute(Common::string(metaName), Core::AttributeValue(set ? row.setValue : row.clearValue)));
    // The status entry exists only for a state that warns; otherwise the node carries no status at
    // all.
    if (set ? row.setWarns : row.clearWarns)
        values[Common::string(Composite::ATTR_NAME_STATUS)] =
            Core::AttributeValue(Common::string(Composite::ATTR_VALUE_STATUS_WARNING));
    appendNode(index, Composite::ATTR_NAME_BIT_POSITION, values);
}

// Annotates the member nodes that the structure walker has already laid out, so it must run after
// readStructure has succeeded. The reply must extend through byte 43, the end of the last
// temperature element.
void interpretEnclosureStatus(const NodePtr& structure, const unsigned char* reply) {
    for (const StatusArray& array : kEnclosureStatus) {
        for (unsigned int element = 0; element < kStatusElements; ++element) {
            // Temperature sensor 3, for instance, is read from 28 + 3 * 2 = 34, which takes bytes
            // 34 and 35.
            const unsigned int status =
                littleEndianAt(reply + array.offset + element * array.elementWidth, array.elementWidth);
            // An element with no bit set gets no index node, so the text for a component that is
            // not installed appears only when some other bit of that element is set.
            if (status == 0) continue;
            ValueMap values;
            values[Common::string(Composite::ATTR_NAME_VALUE)] =
                Core::AttributeValue(static_cast<unsigned short>(element));
            const NodePtr index =
                appendNode(DiagnosticTree::findComposite(structure, array.member), Composite::ATTR_NAME_INDEX, values);
            // A fan status of 0x60 reads as alarms enabled, installed and no fault, without
            // warnings. 0xC0 reads as alarms disabled and fault, both with a warning, and
            // installed.
            for (const StatusBit& row : array.bits)
                appendStatusBit(index, array.metaName, row, (status >> row.bit) & 1u);
        }
    }
}

// The members' places are looked up by name at compile time from these two descriptions, so the
// code below repeats no offsets of its own.
constexpr DiagnosticRows::MembersOf<_CONNECTION_NAME_INTIATORID_ENTRIES> kTable{};
constexpr DiagnosticRows::MembersOf<_CONNECTION_NAME_INITIATORID_PAIR> kPair{};
constexpr DiagnosticRows::MemberField kRowCount = kTable("wNumberEntries");
constexpr DiagnosticRows::MemberField kRows = kTable("connectionNameWWNPair");
constexpr DiagnosticRows::MemberField kName = kPair("bConnectionName");
constexpr DiagnosticRows::MemberField kInitiator = kPair("initiatorID");
constexpr unsigned int kRowSize = sizeof(_CONNECTION_NAME_INITIATORID_PAIR);
// A world-wide name is taken from the first eight bytes of the identifier, whereas the text form
// is given the member's whole width.
const unsigned int kWorldWideNameLength = 8;

// The connection-name table, laid out by hand: a count, then the rows it announces that the
// reply holds. An identifier is a world-wide name on SAS and fibre systems, text otherwise.
void appendConnectionNames(const NodePtr& root, const Common::copy_ptr<_CONNECTION_NAME_INTIATORID_ENTRIES>& table,
                           bool worldWideNames) {
    // The looked-up offsets are in bytes, so the rows are reached through a byte view of the
    // table.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(table.get());
    const unsigned short count = table->wNumberEntries;
    const NodePtr structure = DiagnosticTree::appendStructure(root, "CONNECTION_NAME_INTIATORID_ENTRIES");
    DiagnosticTree::storeValue(
        structure, Composite::ATTR_NAME_SIZE,
        Core::AttributeValue(static_cast<unsigned int>(sizeof(_CONNECTION_NAME_INTIATORID_ENTRIES))));
    // Shows the count as the reply announces it, even when fewer rows follow because the reply
    // ends early.
    appendMember(structure, "WORD", kRowCount.field.width, kRowCount.field.offset, kRowCount.member,
                 toNumberTypeProxy(count));
    ValueMap listValues;
    listValues[Common::string(Composite::ATTR_NAME_TYPE)] =
        Core::AttributeValue(Common::string("CONNECTION_NAME_INITIATORID_PAIR []"));
    listValues[Common::string(Composite::ATTR_NAME_SIZE)] = Core::AttributeValue(kRowSize);
    listValues[Common::string(Composite::ATTR_NAME_OFFSET)] = Core::AttributeValue(kRows.field.offset);
    listValues[Common::string(Composite::ATTR_NAME_NAME)] = Core::AttributeValue(Common::string(kRows.member));
    const NodePtr list = appendNode(structure, Composite::ATTR_NAME_MEMBER_STRUCTURE, listValues);
    // Using entry + 1 tests the end of the row rather than its start, so a row is shown only if it
    // lies wholly inside the reply. The third row, entry 2, needs the rows' offset plus three row
    // sizes. A count of zero leaves the list node empty.
    for (unsigned int entry = 0; entry < count && kRows.field.offset + (entry + 1) * kRowSize <= table.size();
         ++entry) {
        const unsigned char* row = bytes + kRows.field.offset + entry * kRowSize;
        ValueMap values;
        // Relative to the start of the row list, not of the table: the first row is at 0 and the
        // second at one row size. The member offsets below are relative to their row in turn.
        values[Common::string(Composite::ATTR_NAME_OFFSET)] = Core::AttributeValue(entry * kRowSize);
        const NodePtr instance = appendNode(list, Composite::ATTR_NAME_MEMBER_STRUCTURE_INSTANCE, values);
        appendMember(instance, "char []", kName.field.width, kName.field.offset, kName.member,
                     toStringTypeProxy(reinterpret_cast<const char*>(row + kName.field.offset), kName.field.width));
        const unsigned char* initiator = row + kInitiator.field.offset;
        appendMember(instance, "char []", kInitiator.field.width, kInitiator.field.offset, kInitiator.member,
                     worldWideNames
                         ? Conversion::arrayToString<unsigned char>(initiator, kWorldWideNameLength, "")
                         : toStringTypeProxy(reinterpret_cast<const char*>(initiator), kInitiator.field.width));
    }
}

}  // namespace

// Identifies the controller first, then starts the report and adds the reads one after another
// below its root. A failed box or server-name read leaves an error record in its place and the
// remaining reads still run.
Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::StorageSystem& device) {
    namespace SM = Interface::StorageMod;
    Core::OperationReturn result;
    const ControllerFeatures::DevicePtr self = device.getDevicePtr();
    // A storage system without a controller below it reads an empty bus type.
    const ControllerFeatures::DevicePtr controller = ControllerFeatures::firstControllerAtOrBelow(self);
    const Common::string busType = controller.get() != nullptr
                                       ? controller->getValueFor(SM::ArrayController::ATTR_NAME_BUS_TYPE)
                                       : Common::string();

    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    DeviceCommandReturn::executeCommand(identify, static_cast<BMICDevice&>(device), result);
    // Kept for the connection names further down, where either this flag or a fibre bus selects
    // the world-wide name form.
    const bool sas = (identify.result()->bMoreControllerFlags & kSasFlag) != 0;

    const NodePtr root = DiagnosticTree::beginReport(result, SM::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM, device);
    GetSenseControllerCacheConfigStatus(device, root);
    GetSenseControllerParameters(device, root);
    GetSenseMaintenance(device, root);
    GetSenseMNPStatus(device, root);
    GetSenseMNPViolations(device, root);
    GetSenseRedundantParameter(device, root);
    GetSenseSubsystemInformation(device, root);
    GetSenseSurfaceStatus(device, root);

    SenseControllerCommand<SenseExternalBoxParametersTrait> box(0, 0);
    // An empty node means the command failed and its error record is already in the report, so
    // there is nothing to annotate. The annotations take their bytes from the reply held by box.
    const NodePtr boxNode = DiagnosticTree::readStructure(box, device, "EXTERNAL_BOX_PARAMETERS", root);
    if (boxNode.get() != nullptr)
        interpretEnclosureStatus(boxNode, reinterpret_cast<const unsigned char*>(box.result().get()));

    // This table is laid out by appendConnectionNames instead of readStructure, so the error
    // record for a failed command has to be added here too.
    SenseControllerCommand<ReadServerNameTrait> names(0, 0);
    if (names(device))
        appendConnectionNames(root, names.result(), sas || busType == SM::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE);
    else
        CommandError(names, "CONNECTION_NAME_INTIATORID_ENTRIES", root, nullptr);

    if (ControllerFeatures::offersHostModes(self)) {
        GetHostAttributes(device, root);
        GetHostModes(device, root);
    }
    // Tested apart from the host modes, so a system may show either part, both or neither.
    if (ControllerFeatures::offersSecondGenerationSsp(self)) GetSSP2(device, root);
    return result;
}

}  // namespace Operations
