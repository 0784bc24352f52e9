/*
 * Turns a storage system's access list on or off and publishes the two states as a choice. The
 * visit first asks whether the first controller accepts SSP2 work, then hands over to one of two
 * static dialogues, each sending its command through sendKeyed, which supplies the key. Switching
 * on is a read, change and write of the whole list, so the report must succeed before anything is
 * written. The outcome of the dialogue becomes the operation's status, and a rescan follows in
 * either case.
 */
#include "operations/writemanagesspstate.h"

#include "commands/ssp2accesslist.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/filterisssp2controller.h"
#include "operations/filters/unit_controller.h"
#include "operations/ssp_keyed_send.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/capability_nodes.h"
#include "storage/initiator_identifier.h"

namespace Operations {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;
namespace I = Interface::StorageMod::Initiator;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

// Both attributes must match on the same device, and the search runs downwards from the storage
// system. The result holds no device when no initiator is online, which the caller has to test.
Common::shared_ptr<Core::Device> firstOnlineInitiator(const Common::shared_ptr<Core::Device>& storageSystem) {
    Core::DeviceFinder finder(storageSystem);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, I::ATTR_VALUE_TYPE_INITIATOR));
    finder.AddAttribute(Core::Attribute(I::ATTR_NAME_STATUS, I::ATTR_VALUE_STATUS_ONLINE));
    return finder.find(Core::DeviceFinder::DOWN);
}

}  // namespace

WriteManageSSPState::WriteManageSSPState() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteManageSSPState::~WriteManageSSPState() {}

bool WriteManageSSPState::enableSSP2(Schema::StorageSystem& storageSystem) {
    ConcreteSCSIDevice& scsi = storageSystem;
    const Common::shared_ptr<Core::Device> self = storageSystem.getDevicePtr();
    SSP2AccessList entries;
    // The report fills this in along with the entries, and the write hands it back, so list and
    // generation must come from the same report.
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    report.SSPKeyIs(AccessControl::sspAccessKey());
    // A box that does not give its list under the system's key is not switched on by this write:
    // whatever it answers without a key, presentation would be reported on while it stays off.
    if (!report(scsi)) return false;
    const Common::shared_ptr<Core::Device> initiator = firstOnlineInitiator(self);
    // Without an online initiator there is no identifier to build an entry from, so nothing is
    // written and the state stays as it was.
    if (initiator.get() == nullptr) return false;
    SSP2_ACLENTRY entry;
    InitiatorIdentifier::name(entry, initiator->getValueFor(I::ATTR_NAME_INITIATOR_ID),
                              InitiatorIdentifier::formOf(self));
    entry.isGrantAll = false;
    entry.isUpdated = true;
    // The entry is appended to those just read, so the write carries the existing entries too and
    // not only the new one.
    entries.push_back(entry);
    // The command is built inside the lambda, so each call starts with a fresh one under the key
    // it is given. The access key passed to the constructor is a separate value from that sending
    // key.
    return sendKeyed([&](const Common::string& key) {
        SSP2ManageACL write(&entries, AccessControl::sspAccessKey(), generation);
        write.SSPKeyIs(key);
        return write(scsi);
    });
}

bool WriteManageSSPState::disableSSP2(Schema::StorageSystem& storageSystem) {
    ConcreteSCSIDevice& scsi = storageSystem;
    return sendKeyed([&](const Common::string& key) {
        SSP2DisableACL disable;
        disable.SSPKeyIs(key);
        return disable(scsi);
    });
}

Core::OperationReturn WriteManageSSPState::visit(Schema::StorageSystem& storageSystem) {
    // Failure is the starting value, so a system without a controller, or with one the SSP2 filter
    // refuses, reports failure with no command sent.
    Core::OperationReturn result(ATTR_VALUE_STATUS_FAILURE);
    const Common::string wanted = getArgValue(SS::ATTR_NAME_SSP_STATE);
    const Common::shared_ptr<Core::Device> controller = UnitController::firstControllerOf(storageSystem.getDevicePtr());
    if (controller.get() != nullptr && FilterIsSSP2Controller().apply(controller)) {
        // Only the exact enabled text leads to enabling; other text takes the disabling path.
        const bool done =
            wanted == SS::ATTR_VALUE_SSP_STATE_ENABLED ? enableSSP2(storageSystem) : disableSSP2(storageSystem);
        result = Core::OperationReturn(done ? ATTR_VALUE_STATUS_SUCCESS : ATTR_VALUE_STATUS_FAILURE);
    }
    // The hosts' view of the box's logical drives follows the new state only after a rescan.
    storageSystem.rescanScsiBus();
    return result;
}

Common::shared_ptr<Core::Capability> WriteManageSSPState::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    using namespace CapabilityNodes;
    // A null device or one without the state attribute counts as disabled, so exactly one of the
    // two instances below is marked current.
    const bool enabled = device.get() != nullptr && device->hasAttribute(SS::ATTR_NAME_SSP_STATE) &&
                         device->getValueFor(SS::ATTR_NAME_SSP_STATE) == SS::ATTR_VALUE_SSP_STATE_ENABLED;
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> state =
        closedTextClass(SS::ATTR_NAME_SSP_STATE, Interface::KELMMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE);
    // Enabled is the default choice whatever the present state; only the current mark follows the
    // device.
    CapabilityPublisher::Publish(*state, instance(SS::ATTR_VALUE_SSP_STATE_ENABLED, true, enabled));
    CapabilityPublisher::Publish(*state, instance(SS::ATTR_VALUE_SSP_STATE_DISABLED, false, !enabled));
    CapabilityPublisher::Publish(*root, state);
    return root;
}

Common::shared_ptr<Core::Filter> WriteManageSSPState::pFilterImpl() const {
    // The checks run in this order and the first refusal is the one reported, so a controller
    // status problem hides a missing configuration or missing SSP2 support.
    return Core::makeVerdictFilter([](const Common::shared_ptr<Core::Device>& device) {
        return Core::firstRefusal([&] { return FilterControllerStatus().apply(device); },
                                  [&] { return FilterConfiguredController().apply(device); },
                                  [&] { return FilterIsSSP2Controller().apply(device); });
    });
}

}  // namespace Operations
