/*
 * Changes which controller slot owns a logical drive by editing one bit in each of two ownership
 * maps, the current and the preferred one. The write path reads the redundancy record from the
 * device, builds both maps over it, changes the drive's bit, puts the maps back into the record
 * and writes the record out. The capability path reports the slot that owns the drive now, taken
 * from the storage system's ownership bits. The filter limits all this to redundant, asymmetrical
 * active-active storage systems.
 */
#include "operations/writesetpreferredpath.h"

#include "commands/devicecommandreturn.h"
#include "commands/drive_map_bindings.h"
#include "core/kelmmod.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/redundant_parameters_edit.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;
namespace AC = Interface::StorageMod::ArrayController;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
using Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE;

constexpr const char* kFirstSlot = "0";
constexpr const char* kSecondSlot = "1";

// A null controller or one without the attribute counts as not using the alternate algorithm, so
// the filter does not refuse on missing information.
bool alternatePathAlgorithm(const Common::shared_ptr<Core::Device>& controller) {
    return controller.get() != nullptr &&
           controller->hasPrivateAttribute(AC::ATTR_NAME_ALTERNATE_GBX_PREFERRED_PATH_ALGORITHM) &&
           controller->getPrivateValueFor(AC::ATTR_NAME_ALTERNATE_GBX_PREFERRED_PATH_ALGORITHM).toString() ==
               AC::ATTR_VALUE_ALTERNATE_GBX_PREFERRED_PATH_ALGORITHM_TRUE;
}

}  // namespace

WriteSetPreferredPath::WriteSetPreferredPath() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteSetPreferredPath::~WriteSetPreferredPath() {}

Core::OperationReturn WriteSetPreferredPath::visit(Schema::LogicalDrive& logicalDrive) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(AC::ATTR_NAME_IO_SLOT)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, AC::ATTR_NAME_IO_SLOT, result);
        return result;
    }
    const unsigned short number = logicalDrive.logicalDriveNumber();
    BMICDevice& bmic = logicalDrive;
    RedundantParametersEdit::Record record;
    // The whole record is read first because it is later written back whole; only the two
    // ownership bits should differ. A failed read leaves its outcome in result and nothing is
    // written.
    if (!RedundantParametersEdit::read(bmic, record, result)) return result;
    CurrentLunOwnershipMap current(bmic, record);
    PreferredLunOwnershipMap preferred(bmic, record);
    // The second slot owns the drives whose bits are set.
    const bool secondSlot = getArgValue(AC::ATTR_NAME_IO_SLOT) != kFirstSlot;
    // Both maps get the same bit, so the drive moves now and stays preferred there. For drive 5,
    // slot "1" sets bit 5 in each map and slot "0" clears it. Any text other than "0" counts as
    // the second slot.
    current.set(number, secondSlot);
    preferred.set(number, secondSlot);
    // A map that does not lie where the record's offset field says cannot take the change.
    if (!current.WriteTo(record) || !preferred.WriteTo(record)) return Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
    // Reached only when both maps went back into the record, so a record with one map changed is
    // never sent to the device.
    RedundantParametersEdit::write(bmic, record, result);
    return result;
}

Common::shared_ptr<Core::Capability> WriteSetPreferredPath::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    using namespace CapabilityNodes;
    const Schema::LogicalDrive* logicalDrive = dynamic_cast<const Schema::LogicalDrive*>(device.get());
    const Common::shared_ptr<Core::Device> unit = storageSystemFinder(device);
    const Schema::StorageSystem* storageSystem = dynamic_cast<const Schema::StorageSystem*>(unit.get());
    // A device that is not a logical drive, or has no storage system, leaves this false, and the
    // first slot is then shown as the owner.
    const bool second = logicalDrive != nullptr && storageSystem != nullptr &&
                        storageSystem->lunOwnership().test(logicalDrive->logicalDriveNumber());
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> slot =
        closedTextClass(AC::ATTR_NAME_IO_SLOT, Interface::KELMMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE);
    // The two instances carry opposite flags, so exactly one slot is marked, in both flags, as the
    // owner.
    CapabilityPublisher::Publish(*slot, instance(kFirstSlot, !second, !second));
    CapabilityPublisher::Publish(*slot, instance(kSecondSlot, second, second));
    CapabilityPublisher::Publish(*root, slot);
    return root;
}

Common::shared_ptr<Core::Filter> WriteSetPreferredPath::pFilterImpl() const {
    return Core::makeVerdictFilter([](const Common::shared_ptr<Core::Device>& device) {
        const Common::shared_ptr<Core::Device> unit = storageSystemFinder(device);
        const auto refuse = [](const char* reason) { return Core::FilterReturn(reason); };
        // The order of these checks matters: the last two use unit without a null test and rely on
        // the storage system check to have refused a null one.
        return Core::firstRefusal(
            [&] { return FilterControllerStatus().apply(device); },
            [&] {
                const bool inBox =
                    unit.get() != nullptr &&
                    unit->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) == SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM;
                return inBox ? Core::FilterReturn() : refuse(ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
            },
            [&] {
                return alternatePathAlgorithm(arrayControllerFinder(device))
                           ? refuse(ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE)
                           : Core::FilterReturn();
            },
            [&] {
                return unit->hasAttribute(SS::ATTR_NAME_REDUNDANCY_MODE)
                           ? Core::FilterReturn()
                           : refuse(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_CONTROLLER_NOT_REDUNDANT);
            },
            [&] {
                // Redundancy alone is not enough: a system in another redundancy mode has the
                // attribute but is refused here, with its own reason.
                return unit->getValueFor(SS::ATTR_NAME_REDUNDANCY_MODE) ==
                               SS::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE
                           ? Core::FilterReturn()
                           : refuse(
                                 Reason::ATTR_VALUE_UNAVAILABLE_REASON_REDUNDANCY_MODE_NOT_ASYMMETRICAL_ACTIVE_ACTIVE);
            });
    });
}

}  // namespace Operations
