// A controller's serial numbers, port name and count, its role beside a second controller of a
// storage system, and the access ids of the host adapters that reach a SCSI-attached box.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "io/concretebmicdevice.h"
#include "schema/arraycontroller.h"
#include "schema/storagesystem.h"
#include "storage/finders/controller_finders.h"
#include "storage/readarraycontrollerinfo.h"
#include "storage/reader_publishing.h"
#include "storage/wire_text.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
using namespace ReaderPublishing;

// Sixteen digits, the hex form of eight zero bytes. It is compared as text with the output of
// hexBytes, so its length must match that output.
const char kNoPortName[] = "0000000000000000";

// What the redundant-parameter read gives a controller inside a storage system.
const char* const kRedundancyAttributes[] = {AC::ATTR_NAME_IO_SLOT, AC::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
                                             AC::ATTR_NAME_REDUNDANT_STATE, AC::ATTR_NAME_REDUNDANCY_STATE,
                                             AC::ATTR_NAME_REDUNDANCY_STATUS};

// Compares the published location, so that attribute must be set before the publishers below
// depend on it.
bool isRemote(const Core::Device& controller) {
    return controller.getValueFor(AC::ATTR_NAME_LOCATION) == AC::ATTR_VALUE_LOCATION_REMOTE;
}

// The first mode bit that is set decides; `active` tells the active (or primary) one of the pair.
const char* redundantRole(uint8_t mode, bool active) {
    // The order of the tests matters when several bits are set. Mode 0x09 gives ACTIVE even if
    // `active` is false, because 0x08 is tested before 0x01.
    if (mode & 0x08) return AC::ATTR_VALUE_REDUNDANT_STATE_ACTIVE;
    if (mode & 0x10) return AC::ATTR_VALUE_REDUNDANT_STATE_ACTIVE;
    // With mode 0x01 the pair is named active and standby; with 0x02 alone it is named primary and
    // secondary.
    if (mode & 0x01) return active ? AC::ATTR_VALUE_REDUNDANT_STATE_ACTIVE : AC::ATTR_VALUE_REDUNDANT_STATE_STANDBY;
    if (mode & 0x02) return active ? AC::ATTR_VALUE_REDUNDANT_STATE_PRIMARY : AC::ATTR_VALUE_REDUNDANT_STATE_SECONDARY;
    // No known mode bit is set, as with mode 0x04, so there is no role to name.
    return "";
}

}  // namespace

void ReadArrayControllerInfo::publishStorageSystemInfo(Schema::ArrayController& controller,
                                                       const Common::copy_ptr<_SUBSYSTEM_PARAMETERS>& subsystem) {
    const _SUBSYSTEM_PARAMETERS& record = *subsystem.get();
    if (isRemote(controller)) {
        const Common::string portName = hexBytes(record.bPortName, sizeof(record.bPortName));
        // A port name of all zeros counts as no name and is not published.
        if (portName != kNoPortName) publishText(controller, AC::ATTR_NAME_WWN_PORT, portName);
    }
    publishText(controller, AC::ATTR_NAME_CONTROLLER_SERIAL_NUMBER, wireText(record.sControllerSerialNumber));
    publishText(controller, AC::ATTR_NAME_CONTROLLER_CACHE_SERIAL_NUMBER, wireText(record.sCacheSerialNumber));
    // Complements publishFeatures, which publishes the port count for controllers without SAS
    // features, so the two sources do not compete for one attribute.
    if (controller.sasFeatureSupport()) {
        // The sum is made in unsigned int, so 200 internal and 100 external ports give 300.
        const unsigned int ports = static_cast<unsigned int>(record.bInternalPortCount) + record.bExternalPortCount;
        publishText(controller, AC::ATTR_NAME_PORTS, decimal(ports));
    }
}

void ReadArrayControllerInfo::publishRedundantControllerParameters(
    Schema::ArrayController& controller, const Common::copy_ptr<_REDUNDANT_CONTROLLER_PARAMETERS>& redundant) {
    // Returns before anything is revoked, so a controller that is not remote is left untouched.
    if (!isRemote(controller)) return;
    const _REDUNDANT_CONTROLLER_PARAMETERS& record = *redundant.get();
    // Built afresh on every read: a failure that has cleared, or a pair that split, leaves nothing.
    revokeAttribute(controller, AC::ATTR_NAME_REDUNDANT_STATE);
    revokeAttribute(controller, AC::ATTR_NAME_REDUNDANCY_STATE);
    revokeAttribute(controller, AC::ATTR_NAME_REDUNDANCY_STATUS);
    publishText(controller, AC::ATTR_NAME_IO_SLOT, (record.bSlotControlFlags & 0x01) != 0 ? "1" : "0");
    publishText(
        controller, AC::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
        flag((record.bSupportedControllerModes & 0x04) != 0, AC::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE,
             AC::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_FALSE));
    const uint8_t mode = record.bCurrentControllerMode;
    // The role, state and status were revoked above and stay absent for a lone controller. Its
    // slot and its support for disabling the other controller are already published.
    if (mode == 0) return;  // working alone
    // Bit 0x04 of the controller status picks the side of the pair: mode 0x02 with that bit set
    // gives PRIMARY, and without it SECONDARY.
    publishText(controller, AC::ATTR_NAME_REDUNDANT_STATE, redundantRole(mode, (record.bControllerStatus & 0x04) != 0));
    const uint8_t failure = record.bRedundantFailureReason;
    // Any nonzero reason marks the controller itself as not OK, besides publishing the reason and
    // a failed status. With reason 0 only the OK status is published, with no redundancy state.
    if (failure != 0) {
        controller.SetControllerStatusNotOk(AC::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_REDUNDANCY_PROBLEM);
        publishText(controller, AC::ATTR_NAME_REDUNDANCY_STATE, Schema::ArrayController::redundancyFailReason(failure));
        publishText(controller, AC::ATTR_NAME_REDUNDANCY_STATUS, AC::ATTR_VALUE_REDUNDANCY_STATUS_FAILED);
    } else {
        publishText(controller, AC::ATTR_NAME_REDUNDANCY_STATUS, AC::ATTR_VALUE_REDUNDANCY_STATUS_OK);
    }
}

void ReadArrayControllerInfo::forgetRedundantControllerParameters(Core::Device& controller) {
    // Also withdraws the slot and the disable-other support, which the publisher above does not
    // revoke itself.
    revokeAll(controller, kRedundancyAttributes);
}

// Returns false only when an adapter answered with an empty access id. Controllers with SAS
// features, those not on a SCSI bus and those outside a storage system return true without a
// probe.
bool ReadArrayControllerInfo::checkHBAAccessID(Schema::ArrayController& controller) {
    bool ok = true;
    if (controller.sasFeatureSupport() ||
        controller.getValueFor(AC::ATTR_NAME_BUS_TYPE) != AC::ATTR_VALUE_BUS_TYPE_SCSI)
        return ok;
    // Only a controller below a storage system has adapters to probe.
    Common::shared_ptr<Core::Device> unit = storageSystemFinder(controller.pParent());
    // The cast gives null both when no unit was found and when it is not a storage system. `unit`
    // must stay in scope while this raw pointer is used, since it holds the reference.
    const Schema::StorageSystem* storageSystem = dynamic_cast<const Schema::StorageSystem*>(unit.get());
    if (storageSystem == 0) return ok;
    const Schema::StorageSystem::PathList paths = storageSystem->storageSystemPathList();
    // The test on `ok` ends the walk at the first adapter without an id, so later paths are not
    // queried. An empty path list leaves the result true.
    for (Schema::StorageSystem::PathList::const_iterator it = paths.begin(); ok && it != paths.end(); ++it) {
        // A temporary device is built for each path from its host handle, so the command goes to
        // the host adapter and not to the controller being checked.
        ConcreteBMICDevice adapter(it->hostHandle, false, LayoutLimits::FIXED_LOGICAL_DRIVES,
                                   LayoutLimits::FIXED_PHYSICAL_DRIVES);
        SenseControllerCommand<SenseControllerParametersTrait> parameters(0, 0);
        // An adapter that does not answer counts as having an access id.
        if (parameters(adapter)) ok = parameters.result()->sAccessID[0] != '\0';
    }
    // The controller carries the problem status although the missing id belongs to an adapter on
    // one of its paths.
    if (!ok) controller.SetControllerStatusNotOk(AC::ATTR_VALUE_CONTROLLER_STATE_HBA_HAS_NO_ACCESS_ID);
    return ok;
}

}  // namespace Operations
