/*
 * Links discovered devices to each other: controllers to adapters, logical drives and unassigned
 * drives, arrays and groups to their drives, and logical drives and storage systems to initiators.
 * Each operation pairs a visit, which builds one or more predicates on the stack and hands them to
 * a shared builder with the device and the part of the tree to search, with a filter that decides
 * which devices it applies to. The search covers the device's storage system in most cases, and
 * the whole tree from the root for adapters. Only the adapter operation also records whether its
 * links could be incomplete.
 */
#include "storage/associationoperations.h"

#include <set>

#include "core/devicefinder.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "schema/hostbusadapter.h"
#include "schema/storagesystem.h"
#include "storage/controllerassociationpredicates.h"
#include "storage/discovery_support.h"
#include "storage/driveroleassociationpredicates.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
namespace AC = Interface::StorageMod::ArrayController;
typedef AssociationPredicateBase::EnDirection Direction;
constexpr Direction kBoth = AssociationPredicateBase::BOTH;
constexpr Direction kOnDevice = AssociationPredicateBase::ON_DEVICE;

// Every visit ends with this result. It reports success whether or not a link was made, so a
// device without partners is not an error.
Core::OperationReturn linked() { return Core::OperationReturn(ATTR_VALUE_STATUS_SUCCESS); }

// For operations that set no condition of their own on the device; each call makes a new filter
// object.
Common::shared_ptr<Core::Filter> passes() { return Common::shared_ptr<Core::Filter>(new Core::NullFilter()); }

// Walks up from the device to the node whose type attribute marks it as the root. The result can
// be null, and the adapter visit tests for that.
DevicePtr rootAbove(const DevicePtr& device) {
    Core::DeviceFinder finder(device);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                                        Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT));
    return finder.find(Core::DeviceFinder::UP);
}

// Adapter links concern controllers reached from outside, so a controller local to the host is
// answered with kNotApplicable and any other with the default verdict.
Core::FilterReturn notOnHostController(const DevicePtr& device) {
    return isLocal(*device) ? Core::FilterReturn(kNotApplicable) : Core::FilterReturn();
}

// Whether the root holds the adapter of every path that reaches the controller, and no path can be
// missing: the adapters' and the paths' lists are two readings of the host's ports.
bool everyPathsAdapterListed(const DevicePtr& controller, Core::Device& root) {
    // When the remote controllers were not all read, a path may be absent from the list itself, so
    // comparing the lists would prove nothing.
    if (Schema::remoteControllersNotAllRead(root)) return false;
    const DevicePtr unit = storageSystemFinder(controller);
    const Schema::StorageSystem* storage = dynamic_cast<const Schema::StorageSystem*>(unit.get());
    // Without a storage system, or without a serial number to match paths by, there is nothing to
    // compare and the answer is true. The cast also gives null when no unit was found.
    if (storage == nullptr || !controller->hasAttribute(AC::ATTR_NAME_CONTROLLER_SERIAL_NUMBER)) return true;
    std::set<IMHANDLE> adapters;
    // Only the root's direct children are looked at, and those that are not adapters are skipped
    // by the cast.
    for (Core::DeviceIterator it = root.beginChild(); it != root.endChild(); ++it)
        if (const auto* adapter = dynamic_cast<const Schema::HostBusAdapter*>((*it).get()))
            adapters.insert(static_cast<const ConcreteSCSIDevice&>(*adapter).handle());
    const Common::string serial = controller->getValueFor(AC::ATTR_NAME_CONTROLLER_SERIAL_NUMBER);
    // Kept in one local so that begin and end belong to the same list.
    const Schema::StorageSystem::PathList paths = storage->storageSystemPathList();
    // Paths of other controllers in the system are passed over. If the adapters have handles 3 and
    // 4 and a path with this serial number has host handle 5, the answer is false. A controller
    // with no matching path gives true.
    for (Schema::StorageSystem::PathList::const_iterator it = paths.begin(); it != paths.end(); ++it)
        if ((*it).controllerSerialNumber == serial && adapters.count((*it).hostHandle) == 0) return false;
    return true;
}

}  // namespace

Core::OperationReturn AssociationArrayControllerHostBusAdapter::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    // The search starts at the root because the adapters are its children and lie outside the
    // controller's storage system.
    const DevicePtr root = rootAbove(self);
    ArrayControllerToHostBusAdapterInterconnectPathPredicate path(AC::ASSOCIATION_INTERCONNECT_PATH, kBoth);
    buildAssociation(self, path, root);
    // The null test must come first, since it keeps *root from being evaluated without a root; in
    // that case the links are marked as read. The mark is set after the links are built and does
    // not change them.
    markRead(device, kInterconnectPathsUnread, root.get() == nullptr || everyPathsAdapterListed(self, *root));
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationArrayControllerHostBusAdapter::pFilterImpl() const {
    return makeVerdictFilter(notOnHostController);
}

Core::OperationReturn AssociationArrayControllerLogicalDrive::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    // Used twice: the predicate takes the storage system as well, and the search for logical
    // drives runs over the same one.
    const DevicePtr scope = storageSystemFinder(self);
    PreferredPathPredicate preferred(AC::ASSOCIATION_PREFERRED_PATH, kBoth, scope);
    buildAssociation(self, preferred, scope);
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationArrayControllerLogicalDrive::pFilterImpl() const { return passes(); }

Core::OperationReturn AssociationArrayControllerPhysicalDrive::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    ArrayControllerUnassignedDrivePredicate unassigned(AC::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE, kOnDevice);
    buildAssociation(self, unassigned, storageSystemFinder(self));
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationArrayControllerPhysicalDrive::pFilterImpl() const {
    // Unlike most operations here, this one depends on the controller's status, as does the
    // storage system's operation for unassigned drives.
    return Common::shared_ptr<Core::Filter>(new FilterControllerStatus());
}

Core::OperationReturn AssociationArrayPhysicalDrive::visit(Core::Device& device) {
    namespace A = Interface::StorageMod::Array;
    const DevicePtr self = device.getDevicePtr();
    // Three predicates, one for each role a drive can have in an array, passed in a single call so
    // that each drive can be tested for all of them.
    DataDrivePredicate data(A::ASSOCIATION_DATA_DRIVE, kBoth);
    SpareDrivePredicate spare(A::ASSOCIATION_SPARE_DRIVE, kBoth);
    TransientDataDrivePredicate transient(A::ASSOCIATION_TRANSIENT_DATA_DRIVE, kBoth);
    // Holds the addresses of the three locals above, so it must not outlive this function.
    PredicateList roles;
    roles.push_back(&data);
    roles.push_back(&spare);
    roles.push_back(&transient);
    buildAssociations(self, roles, storageSystemFinder(self));
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationArrayPhysicalDrive::pFilterImpl() const { return passes(); }

Core::OperationReturn AssociationLogicalDriveInitiator::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    LunInitiatorWithAccessPredicate access(Interface::StorageMod::LogicalDrive::ASSOCIATION_INITIATOR_WITH_ACCESS,
                                           kOnDevice);
    // The initiators are looked for in the storage system that the logical drive belongs to.
    buildAssociation(self, access, storageSystemFinder(self));
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationLogicalDriveInitiator::pFilterImpl() const { return passes(); }

Core::OperationReturn AssociationMirrorGroupPhysicalDrive::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    // The association name comes from MirrorGroup. ParityGroup has one of the same name, used by
    // the parity group visit, so the two must not be swapped when copying code.
    DataDriveMirrorGroupPredicate member(Interface::StorageMod::MirrorGroup::ASSOCIATION_DATA_DRIVE, kOnDevice);
    buildAssociation(self, member, storageSystemFinder(self));
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationMirrorGroupPhysicalDrive::pFilterImpl() const { return passes(); }

Core::OperationReturn AssociationParityGroupPhysicalDrive::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    DataDriveParityGroupPredicate member(Interface::StorageMod::ParityGroup::ASSOCIATION_DATA_DRIVE, kOnDevice);
    buildAssociation(self, member, storageSystemFinder(self));
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationParityGroupPhysicalDrive::pFilterImpl() const { return passes(); }

Core::OperationReturn AssociationPhysicalDrivePhysicalDrive::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    // Both ends are physical drives, so visiting a drive compares it with the drives of its own
    // storage system.
    ActiveSparePredicate standsIn(Interface::StorageMod::PhysicalDrive::ASSOCIATION_ACTIVE_SPARE, kBoth);
    buildAssociation(self, standsIn, storageSystemFinder(self));
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationPhysicalDrivePhysicalDrive::pFilterImpl() const { return passes(); }

Core::OperationReturn AssociationStorageSystemInitiator::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    InitiatorWithAccessPredicate access(Interface::StorageMod::StorageSystem::ASSOCIATION_INITIATOR_WITH_ACCESS,
                                        kOnDevice);
    // The device is itself the scope here, so no storage system has to be looked up first.
    buildAssociation(self, access, self);
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationStorageSystemInitiator::pFilterImpl() const { return passes(); }

Core::OperationReturn AssociationStorageSystemPhysicalDrive::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    StorageSystemUnassignedDrivePredicate unassigned(
        Interface::StorageMod::StorageSystem::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE, kOnDevice);
    // Finds the scope through storageSystemFinder, as the drive visits above do, rather than
    // passing the device itself as the initiator visit does.
    buildAssociation(self, unassigned, storageSystemFinder(self));
    return linked();
}

Common::shared_ptr<Core::Filter> AssociationStorageSystemPhysicalDrive::pFilterImpl() const {
    // The same filter type as for a controller's unassigned drives, so both lists depend on the
    // same status check.
    return Common::shared_ptr<Core::Filter>(new FilterControllerStatus());
}

}  // namespace Operations
