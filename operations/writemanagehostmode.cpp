/*
 * Changes the host mode of an initiator port by editing its entry in the controller's
 * host-attribute list. visit reads the list with its generation, changes the entry in memory,
 * reads the connection-name table, writes the list and then writes that table back. The mode name
 * becomes a number through the capability tree that getCapabilityPtr builds from the device's own
 * report, so offering a mode and writing it depend on the same structure. The mode and attribute
 * commands go through sendKeyed, which hands each attempt its key.
 */
#include "operations/writemanagehostmode.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "common/conversion.h"
#include "core/kelmmod.h"
#include "core/publishers.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/filterishostmodecontroller.h"
#include "operations/filters/unit_controller.h"
#include "operations/ssp_keyed_send.h"
#include "schema/initiator.h"
#include "schema/storagemodnames.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"
#include "storage/initiator_identifier.h"

namespace Operations {

namespace {

namespace I = Interface::StorageMod::Initiator;
namespace CAP = Interface::KELMMod::Capability;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

constexpr const char* kDefaultMode = "Default";
constexpr uint8_t kOfflineDefault = 0x01;

// The number the tree gives a mode name, or -1 when the controller reported no such mode.
int modeNumberIn(const Common::shared_ptr<Core::Capability>& root, const Common::string& mode) {
    // The levels are those getCapabilityPtr builds: the mode class, its mode instances, the number
    // class under each, and the number in that. The innermost loop returns at once, so the first
    // number found counts.
    for (Core::Capability::const_iterator c = root->beginChild(); c != root->endChild(); ++c)
        for (Core::Capability::const_iterator i = (*c)->beginChild(); i != (*c)->endChild(); ++i) {
            if ((*i)->getValueFor(I::ATTR_NAME_HOST_MODE) != mode) continue;
            for (Core::Capability::const_iterator n = (*i)->beginChild(); n != (*i)->endChild(); ++n)
                for (Core::Capability::const_iterator v = (*n)->beginChild(); v != (*n)->endChild(); ++v)
                    return Conversion::toNumber<int>((*v)->getValueFor(I::ATTR_NAME_HOST_MODE_NUMBER));
        }
    return -1;
}

// The host-attribute entry of the port, or the list's end.
HostAttributeList::iterator entryOf(HostAttributeList& list, const Common::string& id) {
    // The entry's port name is turned into text before comparing, because the initiator's ID
    // attribute is text.
    for (HostAttributeList::iterator it = list.begin(); it != list.end(); ++it)
        if (InitiatorIdentifier::transportText((*it).bWWPN) == id) return it;
    return list.end();
}

}  // namespace

WriteManageHostMode::WriteManageHostMode() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteManageHostMode::~WriteManageHostMode() {}

bool WriteManageHostMode::readHostModeElements(SCSIDevice& device, HostModeTable& modes) {
    unsigned int generation = 0;
    return sendKeyed([&](const Common::string& key) {
        // Each attempt starts from an empty table, so entries left by an earlier one cannot mix
        // with the new ones.
        modes.clear();
        ReportHostModes report(&modes, &generation);
        report.HostModeKeyIs(key);
        return report(device);
    });
}

bool WriteManageHostMode::readHostModeAttributes(SCSIDevice& device, HostAttributeList& list,
                                                 unsigned int& generation) {
    // The generation goes back to the caller, who has to pass it to writeHostModeAttributes
    // together with the list it was read with.
    return sendKeyed([&](const Common::string& key) {
        list.clear();
        ReportHostAttributes report(&list, &generation);
        report.HostModeKeyIs(key);
        return report(device);
    });
}

bool WriteManageHostMode::writeHostModeAttributes(SCSIDevice& device, HostAttributeList& list,
                                                  unsigned int generation) {
    // An empty list counts as written, and nothing is sent.
    if (list.empty()) return true;
    return sendKeyed([&](const Common::string& key) {
        MaintainHostAttributes write(&list, AccessControl::sspAccessKey(), generation);
        write.HostModeKeyIs(key);
        return write(device);
    });
}

// Changes the list in memory and leaves sending it to visit. It returns false when the mode is not
// reported, the connection name is missing or the port has no entry, and visit then fails before
// its first write.
bool WriteManageHostMode::updateInitiatorMode(Schema::Initiator& initiator, HostAttributeList& list) {
    const Common::string id = initiator.getValueFor(I::ATTR_NAME_INITIATOR_ID);
    const Common::string mode = getArgValue(I::ATTR_NAME_HOST_MODE);
    // Building the tree reads the modes from the device again, so the requested name is checked
    // against what the device reports now.
    const int number = modeNumberIn(getCapabilityPtr(initiator.getDevicePtr()), mode);
    if (number < 0) return false;
    if (!initiator.hasAttribute(I::ATTR_NAME_CONNECTION_NAME) ||
        initiator.getValueFor(I::ATTR_NAME_CONNECTION_NAME).empty())
        return false;
    // Writing the entries back with no mode changed would report a change that was not made.
    const HostAttributeList::iterator entry = entryOf(list, id);
    if (entry == list.end()) return false;
    (*entry).bHostModeNumber = static_cast<uint8_t>(number);
    // Both conditions must hold. For an initiator in another state, or a mode other than Default,
    // the flag stays 0 as visit left it.
    if (initiator.getValueFor(I::ATTR_NAME_STATUS) == I::ATTR_VALUE_STATUS_OFFLINE && mode == kDefaultMode)
        (*entry).bControlFlag |= kOfflineDefault;
    return true;
}

Core::OperationReturn WriteManageHostMode::visit(Schema::Initiator& initiator) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    const Core::OperationReturn failed(ATTR_VALUE_STATUS_FAILURE);
    SCSIDevice& scsi = initiator;
    BMICDevice& bmic = initiator;
    HostAttributeList list;
    unsigned int generation = 0;
    if (!readHostModeAttributes(scsi, list, generation)) return failed;
    // The flags read from the controller are not sent back. Clearing them has to come before
    // updateInitiatorMode, which may set a bit that this loop would wipe out.
    for (HostAttributeList::iterator it = list.begin(); it != list.end(); ++it) (*it).bControlFlag = 0;
    if (!updateInitiatorMode(initiator, list)) return failed;
    // The connection-name table frames the change: read first, written back unchanged after it.
    SenseControllerCommand<ReadServerNameTrait> read(0, 0);
    // A failure here returns before the list is written, so the port keeps its old mode.
    if (!DeviceCommandReturn::executeCommand(read, bmic, result) || !result) return result;
    const Common::copy_ptr<_CONNECTION_NAME_INTIATORID_ENTRIES> table = read.result();
    if (!writeHostModeAttributes(scsi, list, generation)) return failed;
    SetControllerCommand<WriteServerNameTrait> writeBack(table, 0, 0);
    // The host has its new mode once its entry is written: a write-back that fails after it says
    // so on its return.
    if (!DeviceCommandReturn::executeCommand(writeBack, bmic, result) || !result)
        Core::AttributePublisher::Publish(
            result, Core::Attribute(I::ATTR_NAME_HOST_MODE, getArgValue(I::ATTR_NAME_HOST_MODE)), false);
    return result;
}

Common::shared_ptr<Core::Capability> WriteManageHostMode::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    using namespace CapabilityNodes;
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> modes =
        closedTextClass(I::ATTR_NAME_HOST_MODE, CAP::ATTR_VALUE_CARDINALITY_SINGLE);
    // The class is published before the device is asked, so a device that gives no modes still
    // yields the class, just empty. modeNumberIn then returns -1 for whatever name is requested.
    CapabilityPublisher::Publish(*root, modes);
    SCSIDevice* scsi = dynamic_cast<SCSIDevice*>(device.get());
    HostModeTable table;
    if (scsi == nullptr || !readHostModeElements(*scsi, table) || table.empty()) return root;
    // The first entry of the table supplies the default, whatever mode the port has now.
    const Common::string lowest = (*table.begin()).second;
    const Common::string current =
        device->hasAttribute(I::ATTR_NAME_HOST_MODE) ? device->getValueFor(I::ATTR_NAME_HOST_MODE) : Common::string();
    for (HostModeTable::const_iterator it = table.begin(); it != table.end(); ++it) {
        Common::shared_ptr<Core::Capability> mode =
            instance((*it).second, (*it).second == lowest, (*it).second == current);
        // The number hangs below its mode because modeNumberIn looks for it there. With another
        // nesting the lookup would find no number and updateInitiatorMode would refuse the change.
        Common::shared_ptr<Core::Capability> number = classOf(
            I::ATTR_NAME_HOST_MODE_NUMBER, CAP::ATTR_VALUE_INSTANCE_TYPE_STRING, CAP::ATTR_VALUE_CARDINALITY_SINGLE,
            CAP::ATTR_VALUE_ACTION_NONE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
        CapabilityPublisher::Publish(
            *number, instance(Conversion::toString(static_cast<unsigned int>((*it).first)), false, false));
        CapabilityPublisher::Publish(*mode, number);
        CapabilityPublisher::Publish(*modes, mode);
    }
    return root;
}

Common::shared_ptr<Core::Filter> WriteManageHostMode::pFilterImpl() const {
    return Core::makeVerdictFilter([](const Common::shared_ptr<Core::Device>& device) {
        // This comes first so that a port without a name is told it needs one, whatever the
        // controller's state. updateInitiatorMode repeats the test when the mode is written.
        if (!device->hasAttribute(I::ATTR_NAME_CONNECTION_NAME) ||
            device->getValueFor(I::ATTR_NAME_CONNECTION_NAME).empty())
            return Core::FilterReturn(Interface::ConfigMod::UnavailableOperationReason::
                                          ATTR_VALUE_UNAVAILABLE_REASON_REQUIRES_CONNECTION_NAME);
        const Common::shared_ptr<Core::Device> controller =
            UnitController::firstControllerOf(storageSystemFinder(device));
        if (controller.get() == nullptr)
            return Core::FilterReturn(
                Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        // Both filters judge the controller found through the storage system, not the initiator
        // that was passed in.
        return Core::firstRefusal([&] { return FilterControllerStatus().apply(controller); },
                                  [&] { return FilterIsHostModeController().apply(controller); });
    });
}

}  // namespace Operations
