/*
 * Performs one re-enumeration request on a device and folds the outcome of its steps into a single
 * success or failure. The type argument picks the depth: visit either re-enumerates the device as
 * a whole, or refreshes it and hands the kinds of children to rebuild, which runs the device's own
 * discovery before it looks for the devices below. isListOK reduces the returns of each refresh or
 * re-enumeration to one truth value. The capability and the filter describe the same operation
 * from outside: which depths a device is offered, and what reason there is against performing it.
 */
#include "storage/writestoragereenumerate.h"

#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "schema/storagesystem.h"
#include "storage/capability_nodes.h"

namespace Operations {

namespace {

namespace Names = Interface::StorageMod::Device;
namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;
using Interface::KELMMod::Device::ATTR_NAME_TYPE;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
typedef Common::shared_ptr<Core::Device> DevicePtr;

bool isOfType(const Core::Device& device, const char* type) { return device.getValueFor(ATTR_NAME_TYPE) == type; }

// Performs the device's own discovery of a kind, when it offers it, then re-enumerates every
// device of that kind below it (what was there and what the discovery added) with every phase.
bool rebuild(const DevicePtr& device, const char* kind, const char* discovery) {
    bool result = true;
    // A device that does not offer the discovery still has its known children re-enumerated; only
    // a discovery that was performed and failed counts as a failure.
    if (device->hasOperation(discovery) && !device->perform(device->getOperation(discovery))) result = false;
    // After a failed discovery nothing is searched, so the children already known are not
    // re-enumerated here either.
    if (!result) return result;
    Core::DeviceFinder finder(device);
    finder.AddAttribute(Core::Attribute(ATTR_NAME_TYPE, kind));
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    const Core::ReenumeratePredicate everything;
    // A failure does not end the loop: the remaining devices still get their turn, and result can
    // only go from true to false. When nothing is found, result stays true.
    for (Core::DeviceList::iterator it = found.begin(); it != found.end(); ++it)
        if (!isListOK((*it)->Reenumerate(everything))) result = false;
    return result;
}

// Null stands for no objection. A storage system gets it at once; any other device must be local
// and also pass the controller status filter, which is not applied to a device that fails the
// location test.
const char* unavailableReason(Core::Device& device) {
    if (isOfType(device, SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM)) return nullptr;
    if (device.getValueFor(AC::ATTR_NAME_LOCATION) == AC::ATTR_VALUE_LOCATION_LOCAL &&
        FilterControllerStatus().apply(device.getDevicePtr()))
        return nullptr;
    return Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN;
}

}  // namespace

// Stops at the first failed return, so the caller learns that something failed but not which entry
// it was.
bool isListOK(const Core::OperationReturnList& returns) {
    for (Core::OperationReturnList::const_iterator it = returns.begin(); it != returns.end(); ++it)
        if (!*it) return false;
    return true;
}

WriteStorageReenumerate::WriteStorageReenumerate() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteStorageReenumerate::~WriteStorageReenumerate() {}

Core::OperationReturn WriteStorageReenumerate::visit(Core::Device& device) {
    const DevicePtr self = device.getDevicePtr();
    const Common::string type = hasArgument(Names::ATTR_NAME_REENUMERATE_TYPE)
                                    ? getArgValue(Names::ATTR_NAME_REENUMERATE_TYPE)
                                    : Common::string(Names::ATTR_VALUE_REENUMERATE_TYPE_DEFAULT);
    bool ok = true;
    if (type == Names::ATTR_VALUE_REENUMERATE_TYPE_LOGICAL) {
        // Here and in the steps below the call stands to the left of && ok, so that it is made
        // even when an earlier step has failed. With ok first, the short circuit would skip it.
        ok = isListOK(device.Refresh()) && ok;
        ok = rebuild(self, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY, SS::OPERATION_DISCOVER_ARRAYS) && ok;
        ok = rebuild(self, Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR,
                     SS::OPERATION_DISCOVER_INITIATORS) &&
             ok;
    } else if (type == Names::ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL) {
        ok = isListOK(device.Refresh()) && ok;
        // Stays true for a device that is not a storage system, which therefore goes straight from
        // the refresh to its enclosures.
        bool reachable = true;
        // The type text is what justifies the downcast below, since static_cast checks nothing at
        // run time.
        if (isOfType(device, SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
            // A box whose paths are gone is not asked for anything on a handle it no longer has.
            reachable = static_cast<bool>(static_cast<Schema::StorageSystem&>(device).refreshHandles());
            ok = reachable && ok;
            if (reachable)
                ok =
                    rebuild(self, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, SS::OPERATION_DISCOVER_ARRAY_CONTROLLERS) && ok;
        }
        if (reachable)
            ok = rebuild(self, Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE,
                         SS::OPERATION_DISCOVER_STORAGE_ENCLOSURES) &&
                 ok;
    } else {
        // Any type text other than logical and physical ends up here, not just the default one.
        const Core::ReenumeratePredicate everything;
        ok = isListOK(device.Reenumerate(everything)) && ok;
    }
    return Core::OperationReturn(ok ? ATTR_VALUE_STATUS_SUCCESS : ATTR_VALUE_STATUS_FAILURE);
}

Common::shared_ptr<Core::Capability> WriteStorageReenumerate::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    using CapabilityNodes::instance;
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> depth = CapabilityNodes::closedTextClass(
        Names::ATTR_NAME_REENUMERATE_TYPE, Interface::KELMMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE);
    Core::CapabilityPublisher::Publish(*depth, instance(Names::ATTR_VALUE_REENUMERATE_TYPE_DEFAULT, true, false));
    // The null test must come first, because isOfType takes a reference. A null device, like one
    // of another type, is offered the default depth alone.
    if (device.get() != 0 && (isOfType(*device, SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM) ||
                              isOfType(*device, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))) {
        Core::CapabilityPublisher::Publish(*depth, instance(Names::ATTR_VALUE_REENUMERATE_TYPE_LOGICAL, false, false));
        Core::CapabilityPublisher::Publish(*depth, instance(Names::ATTR_VALUE_REENUMERATE_TYPE_PHYSICAL, false, false));
    }
    Core::CapabilityPublisher::Publish(*root, depth);
    return root;
}

// The lambda captures nothing, so the filter does not depend on this operation object staying
// alive.
Common::shared_ptr<Core::Filter> WriteStorageReenumerate::pFilterImpl() const {
    return Core::makeFilter([](Core::Device& device) { return unavailableReason(device); });
}

}  // namespace Operations
