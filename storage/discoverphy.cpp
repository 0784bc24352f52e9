/*
 * Reads the identify data of a physical drive, expander or SEP and publishes one child phy for
 * each entry it counts, within the size of the table. The three visits differ only in the number
 * they pass to discover, which sends the request through the storage system found above the device
 * and fills in each phy before publishing it. A separate filter decides which devices are offered
 * the operation.
 */
#include "storage/discoverphy.h"

#include "commands/devicecommandreturn.h"
#include "operations/filters/controller_feature_filters.h"
#include "schema/expander.h"
#include "schema/phy.h"
#include "schema/physicaldrive.h"
#include "schema/sep.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
namespace PY = Interface::StorageMod::Phy;

constexpr unsigned char kNothingAttached = 0xFF;

// A drive's phys are offered only on a host controller with the SAS feature set.
Core::FilterReturn availability(const DevicePtr& device) {
    // A device of another type, such as an expander or SEP, gets the default verdict without its
    // controller being looked up.
    if (!isOfType(*device, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        return Core::FilterReturn();
    const DevicePtr owner = storageSystemFinder(device);
    // The null test has to come first, since isLocal is given the dereferenced owner.
    if (owner.get() == nullptr || !isLocal(*owner)) return Core::FilterReturn(kNotApplicable);
    return FilterSASControllerFeatures().apply(owner);
}

}  // namespace

DiscoverPhy::DiscoverPhy() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverPhy::~DiscoverPhy() {}

Core::OperationReturn DiscoverPhy::visit(Schema::Expander& expander) {
    return discover(expander, expander, expander.bmicIndex());
}

Core::OperationReturn DiscoverPhy::visit(Schema::PhysicalDrive& drive) {
    return discover(drive, drive, drive.physicalDriveNumber());
}

Core::OperationReturn DiscoverPhy::visit(Schema::SEP& sep) { return discover(sep, sep, sep.bmicIndex()); }

Core::OperationReturn DiscoverPhy::discover(Core::Device& device, BMICDevice& bmic, const unsigned short& number) {
    Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
    Core::OperationReturn result =
        Schema::PhysicalDrive::identifyPhysicalDrive(storageSystemFinder(device.pParent()), bmic, number, status);
    // A reply that fails its checks is this device's own failed read (the drive's reader, which
    // sent the same request, has marked it): it gets no phys, and the controller and its other
    // devices are read as usual.
    if (DeviceCommandReturn::failedOnItsReply(result))
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    // Any other failure goes back to the caller, before status is dereferenced and with no phy
    // published.
    if (!result) return result;
    const _PHYSICAL_DRIVE_STATUS& identify = *status.get();
    const unsigned int tableSize = sizeof(identify.bPHYConnectedDeviceType);
    const unsigned int counted = identify.wPHYCount;
    // The count comes from the device's reply, so the table size also bounds the loop: a count
    // above it yields only as many phys as the table has entries. sizeof gives that number only
    // while an entry is one byte wide.
    for (unsigned int i = 0; i < counted && i < tableSize; ++i) {
        Schema::Phy* phy = new Schema::Phy(static_cast<unsigned short>(i));
        // From here child owns the phy; the raw pointer stays only for setting its attributes.
        const DevicePtr child(phy);
        const unsigned char attached = identify.bPHYConnectedDeviceType[i];
        // With nothing attached the phy gets a status alone, and the rate and index entries are
        // not read.
        if (attached == kNothingAttached) {
            publishText(*phy, PY::ATTR_NAME_STATUS, PY::ATTR_VALUE_STATUS_DEVICE_NOT_ATTACHED);
        } else {
            const unsigned char rate = identify.bNegotiatedLinkRate[i];
            const unsigned short index = identify.wPHYToAttachedDeviceIndex[i];
            publishText(*phy, PY::ATTR_NAME_STATUS, PY::ATTR_VALUE_STATUS_OK);
            publishText(*phy, PY::ATTR_NAME_NEGOTIATED_LINK_RATE, Schema::PhysicalDrive::negotiatedLinkRate(rate));
            PublishPrivateAttribute(*phy,
                                    Core::PrivateAttribute(PY::ATTR_NAME_ATTACHED_DEVICE_TYPE, Common::Any(attached)));
            PublishPrivateAttribute(*phy,
                                    Core::PrivateAttribute(PY::ATTR_NAME_ATTACHED_BMIC_INDEX, Common::Any(index)));
        }
        publish(device, child);
    }
    return result;
}

Common::shared_ptr<Core::Filter> DiscoverPhy::pFilterImpl() const { return makeVerdictFilter(availability); }

}  // namespace Operations
