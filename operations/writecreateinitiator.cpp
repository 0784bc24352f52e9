/*
 * Adds an initiator's row to the controller's connection-name table, or renames it, by sensing the
 * whole table, changing it in memory and writing all of it back. The box's form of identifier
 * steers the work: it decides which ids are accepted, how sensed ids become text and how rows are
 * appended to the new table. Arguments are checked before the write, so a refused one leaves the
 * controller's table as it was. The capability takes its lower id limit from the same function as
 * the check.
 */
#include "operations/writecreateinitiator.h"

#include <cctype>
#include <map>
#include <string>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "core/kelmmod.h"
#include "operations/connection_name_table.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/filterisssp2controller.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/capability_nodes.h"
#include "storage/discovery_support.h"

namespace Operations {

namespace {

namespace I = Interface::StorageMod::Initiator;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

// Limits the connection name in visit, and is the upper length that both capability classes
// announce.
constexpr unsigned int kNameMaximum = 16;

// A port name (Fibre Channel or SAS) is 16 hexadecimal digits; any other id 1 to 16 letters or
// digits.
bool idAllowed(const Common::string& id, InitiatorIdentifier::Form form) {
    // Both limits come from minMaxSize, whose lower one is at least 1 for ids that are not port
    // names, so an empty id is refused here.
    unsigned int minimum = 0, maximum = 0;
    WriteCreateInitiator::minMaxSize(form, minimum, maximum);
    if (id.size() < minimum || id.size() > maximum) return false;
    const bool transport = InitiatorIdentifier::isTransport(form);
    for (unsigned int i = 0; i < id.size(); ++i) {
        // The cctype functions are defined only for unsigned char values and EOF; a plain char
        // above 127 may be negative, hence the cast.
        const unsigned char c = static_cast<unsigned char>(id[i]);
        // The letter G shows the difference: it passes as a letter in an ordinary id but is no
        // hexadecimal digit, so a port name with it is refused.
        if (transport ? !std::isxdigit(c) : !std::isalnum(c)) return false;
    }
    return true;
}

// Ids serve as map keys and are compared byte by byte, so case is settled first; otherwise 50ab
// and 50AB would be two keys.
Common::string upperCased(const Common::string& text) {
    std::string upper(text.c_str(), text.size());
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Common::string(upper.c_str(), static_cast<unsigned int>(upper.size()));
}

// The caller makes up the text, so the node carries length limits instead of a list of choices.
Common::shared_ptr<Core::Capability> emptyOnlyClass(const char* name, unsigned int minimum) {
    Common::shared_ptr<Core::Capability> node = CapabilityNodes::openTextClass(name, minimum, kNameMaximum);
    Core::CapabilityPublisher::Publish(*node, CapabilityNodes::instance(Common::string(), false, false));
    return node;
}

}  // namespace

WriteCreateInitiator::WriteCreateInitiator() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteCreateInitiator::~WriteCreateInitiator() {}

// Two hexadecimal digits write one byte, so a port name of 16 digits stands for 8 bytes.
void WriteCreateInitiator::minMaxSize(InitiatorIdentifier::Form form, unsigned int& minimum, unsigned int& maximum) {
    minimum = InitiatorIdentifier::isTransport(form) ? InitiatorIdentifier::TRANSPORT_BYTES * 2 : 1;
    maximum = InitiatorIdentifier::FIELD_WIDTH;
}

Core::OperationReturn WriteCreateInitiator::visit(Schema::StorageSystem& storageSystem) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // Both arguments are looked for before returning, so that each missing one is passed to
    // ArgumentProblem.
    if (!hasArgument(I::ATTR_NAME_INITIATOR_ID))
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, I::ATTR_NAME_INITIATOR_ID, result);
    if (!hasArgument(I::ATTR_NAME_CONNECTION_NAME))
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, I::ATTR_NAME_CONNECTION_NAME, result);
    if (!result) return result;

    const InitiatorIdentifier::Form form = InitiatorIdentifier::formOf(storageSystem.getDevicePtr());
    // An id the box cannot store is refused before anything is sent.
    const Common::string id = upperCased(getArgValue(I::ATTR_NAME_INITIATOR_ID));
    if (!idAllowed(id, form)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_INVALID, I::ATTR_NAME_INITIATOR_ID, result);
        return result;
    }
    ConcreteBMICDevice& bmic = storageSystem;
    SenseControllerCommand<ReadServerNameTrait> read(0, 0);
    // The write sends a complete table, so a failed read must end here; going on would replace the
    // rows of other hosts with the new one alone.
    if (!DeviceCommandReturn::executeCommand(read, bmic, result) || !result) return result;

    // Rows are kept in ascending order of their id text; an id already there takes the new name.
    std::map<std::string, Common::string> rows;
    const _CONNECTION_NAME_INTIATORID_ENTRIES& held = *read.result().get();
    // The count comes from the controller, so the second bound keeps the index within the row
    // limit even when the reported count is larger.
    for (unsigned int i = 0; i < held.wNumberEntries && i < ConnectionNameTable::MAXIMUM_ROWS; ++i) {
        const _CONNECTION_NAME_INITIATORID_PAIR& pair = held.connectionNameWWNPair[i];
        const Common::string heldId = InitiatorIdentifier::isTransport(form)
                                          ? InitiatorIdentifier::transportText(pair.initiatorID)
                                          : InitiatorIdentifier::accessText(pair.initiatorID);
        // The key is made in the same form as the new id, which lets the two meet in one row. If
        // the sensed table held an id twice, the later name would remain.
        rows[heldId.c_str()] = InitiatorIdentifier::accessText(pair.bConnectionName);
    }
    const Common::string name = getArgValue(I::ATTR_NAME_CONNECTION_NAME);
    // The name may have 1 to 16 characters, so 17 are refused. Only the read has been sent by now,
    // and nothing has changed on the controller.
    if (name.empty() || name.size() > kNameMaximum) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_INVALID, I::ATTR_NAME_CONNECTION_NAME, result);
        return result;
    }
    // Assigning through the key decides between adding and renaming. On a full table a rename
    // leaves rows.size() at MAXIMUM_ROWS and passes the next test, while a new id makes it one
    // more and is refused.
    rows[id.c_str()] = name;
    // A full table has no row for another id: writing it would drop the highest id, the new one
    // or another host's name, while reporting success. The id is refused as one the box cannot take.
    if (rows.size() > ConnectionNameTable::MAXIMUM_ROWS) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_INVALID, I::ATTR_NAME_INITIATOR_ID, result);
        return result;
    }

    ConnectionNameTable::Table table;
    // The map yields its keys in ascending order, and that gives the table its row order; an
    // unordered container would lose it.
    for (std::map<std::string, Common::string>::const_iterator it = rows.begin(); it != rows.end(); ++it)
        if (!ConnectionNameTable::append(table, Common::string(it->first.c_str()), it->second, form)) break;
    SetControllerCommand<WriteServerNameTrait> write(table, 0, 0);
    // The return value can be ignored because nothing follows that depends on it; the outcome is
    // handed back in result.
    DeviceCommandReturn::executeCommand(write, bmic, result);
    return result;
}

// The lower id limit depends on the device's form of identifier, while a name needs one character
// in either form. idMaximum is fetched only because minMaxSize sets both values.
Common::shared_ptr<Core::Capability> WriteCreateInitiator::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    unsigned int idMinimum = 0, idMaximum = 0;
    minMaxSize(InitiatorIdentifier::formOf(device), idMinimum, idMaximum);
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    CapabilityPublisher::Publish(*root, emptyOnlyClass(I::ATTR_NAME_INITIATOR_ID, idMinimum));
    CapabilityPublisher::Publish(*root, emptyOnlyClass(I::ATTR_NAME_CONNECTION_NAME, 1));
    return root;
}

// The tests are passed as lambdas, so firstRefusal can stop at one that refuses without running
// those after it. Their order therefore decides which reason is reported when several apply.
Common::shared_ptr<Core::Filter> WriteCreateInitiator::pFilterImpl() const {
    return Core::makeVerdictFilter([](const Common::shared_ptr<Core::Device>& device) {
        return Core::firstRefusal(
            [&] { return FilterControllerStatus().apply(device); },
            [&] { return FilterIsSSP2Controller().apply(device); },
            [&] { return FilterConfiguredController().apply(device); },
            [&] {
                // The cast yields null for a device that is not a storage system; testing it first
                // keeps firstPathActive from a null dereference, and such a device is refused with
                // the same reason as an inactive path.
                const Schema::StorageSystem* storageSystem = dynamic_cast<const Schema::StorageSystem*>(device.get());
                return storageSystem != nullptr && DiscoverySupport::firstPathActive(*storageSystem)
                           ? Core::FilterReturn()
                           : Core::FilterReturn(Interface::ConfigMod::UnavailableOperationReason::
                                                    ATTR_VALUE_UNAVAILABLE_REASON_REQUIRES_ACTIVE_CONTROLLER);
            });
    });
}

}  // namespace Operations
