/*
 * Answers, for a starting device and a candidate, whether the two belong together in an
 * association. The path test looks for one storage system path that carries both the controller's
 * serial number and the adapter's handle. The preferred path test is ruled by the redundancy mode
 * of a scope fixed at construction. The two unassigned drive tests ignore the starting device and
 * share one helper.
 */
#include "storage/controllerassociationpredicates.h"

#include "schema/hostbusadapter.h"
#include "schema/logicaldrive.h"
#include "schema/storagesystem.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"

namespace {

using namespace DiscoverySupport;
namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;
namespace PD = Interface::StorageMod::PhysicalDrive;

// The presence check comes first, so a device without the attribute gives a plain false and its
// value is not asked for.
bool carries(const Core::Device& device, const char* name, const char* value) {
    return device.hasAttribute(name) && device.getValueFor(name) == value;
}

bool isUnassigned(const DevicePtr& drive) {
    return drive.get() != nullptr && carries(*drive, PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
}

}  // namespace

ArrayControllerToHostBusAdapterInterconnectPathPredicate::ArrayControllerToHostBusAdapterInterconnectPathPredicate(
    const Common::string& name, EnDirection direction)
    : AssociationPredicateBase(name, direction) {}

bool ArrayControllerToHostBusAdapterInterconnectPathPredicate::operator()(DevicePtr from, DevicePtr to) const {
    // An empty pointer from the finder makes the cast below yield null as well, so a controller
    // without a storage system is answered false by the joint check.
    const DevicePtr unit = storageSystemFinder(from);
    const Schema::StorageSystem* storage = dynamic_cast<const Schema::StorageSystem*>(unit.get());
    const Schema::HostBusAdapter* adapter = dynamic_cast<const Schema::HostBusAdapter*>(to.get());
    if (storage == nullptr || adapter == nullptr || !from->hasAttribute(AC::ATTR_NAME_CONTROLLER_SERIAL_NUMBER))
        return false;
    const Common::string serial = from->getValueFor(AC::ATTR_NAME_CONTROLLER_SERIAL_NUMBER);
    const IMHANDLE handle = static_cast<const ConcreteSCSIDevice&>(*adapter).handle();
    const Schema::StorageSystem::PathList paths = storage->storageSystemPathList();
    // Both values must match in the same entry. With paths (A, h1) and (B, h2), controller A and
    // adapter h2 are not linked, although each value occurs in the list.
    for (Schema::StorageSystem::PathList::const_iterator it = paths.begin(); it != paths.end(); ++it)
        if ((*it).controllerSerialNumber == serial && (*it).hostHandle == handle) return true;
    return false;
}

PreferredPathPredicate::PreferredPathPredicate(const Common::string& name, EnDirection direction, DevicePtr scope)
    : AssociationPredicateBase(name, direction), m_scope(scope) {}

PreferredPathPredicate::~PreferredPathPredicate() {}

bool PreferredPathPredicate::operator()(DevicePtr from, DevicePtr to) const {
    if (m_scope.get() == nullptr) return false;
    if (isController(*m_scope)) return true;
    if (!isStorageSystem(*m_scope)) return false;
    // A storage system that reports no redundancy mode restricts nothing, just like a controller
    // as scope.
    if (!m_scope->hasAttribute(SS::ATTR_NAME_REDUNDANCY_MODE)) return true;
    const Common::string mode = m_scope->getValueFor(SS::ATTR_NAME_REDUNDANCY_MODE);
    if (mode == SS::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE) {
        const Schema::StorageSystem& storage = static_cast<const Schema::StorageSystem&>(*m_scope);
        const Schema::LogicalDrive* volume = dynamic_cast<const Schema::LogicalDrive*>(to.get());
        // The settings must be present before the ownership bits are read below.
        if (volume == nullptr || !from->hasAttribute(AC::ATTR_NAME_IO_SLOT) || !storage.hasActiveActiveSettings())
            return false;
        // A set bit gives the volume to the controller in slot "1", a clear one to slot "0". If
        // only bit 3 is set, drive 3 matches slot "1" and drive 4 slot "0".
        const char* owner = storage.lunOwnership().test(volume->logicalDriveNumber()) ? "1" : "0";
        return from->getValueFor(AC::ATTR_NAME_IO_SLOT) == owner;
    }
    if (mode == SS::ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY)
        return carries(*from, AC::ATTR_NAME_REDUNDANT_STATE, AC::ATTR_VALUE_REDUNDANT_STATE_ACTIVE);
    // A mode other than the two above links nothing.
    return false;
}

ArrayControllerUnassignedDrivePredicate::ArrayControllerUnassignedDrivePredicate(const Common::string& name,
                                                                                 EnDirection direction)
    : AssociationPredicateBase(name, direction) {}

bool ArrayControllerUnassignedDrivePredicate::operator()(DevicePtr, DevicePtr to) const { return isUnassigned(to); }

StorageSystemUnassignedDrivePredicate::StorageSystemUnassignedDrivePredicate(const Common::string& name,
                                                                             EnDirection direction)
    : AssociationPredicateBase(name, direction) {}

bool StorageSystemUnassignedDrivePredicate::operator()(DevicePtr, DevicePtr to) const { return isUnassigned(to); }
