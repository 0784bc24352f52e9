/*
 * Finds SAS expanders by walking the controller's physical-LUN report and identifying each
 * expander entry. Both visits lead into discover: a controller passes itself with the index that
 * stands for no enclosure, an enclosure passes the interfaces and index that boxInterfaces found
 * for it. The report is not limited to the visited device, so the box index in each identify reply
 * decides whether an expander belongs to the target. Attributes are filled in before the expander
 * is published under it.
 */
#include "storage/discoverexpander.h"

#include <cstring>

#include "commands/reportphysicallunstype2.h"
#include "schema/arraycontroller.h"
#include "schema/expander.h"
#include "schema/physicaldrive.h"
#include "schema/storageenclosure.h"
#include "storage/discovery_support.h"
#include "storage/enclosure_discovery.h"
#include "storage/finders/controller_finders.h"
#include "storage/identify_texts.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
using namespace IdentifyTexts;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
namespace E = Interface::StorageMod::Expander;

}  // namespace

DiscoverExpander::DiscoverExpander() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverExpander::~DiscoverExpander() {}

Core::OperationReturn DiscoverExpander::visit(Schema::ArrayController& controller) {
    ConcreteSCSIDevice& scsi = controller;
    // Kept in a local because discover takes the handle by reference; the local outlives the call.
    void* const handle = scsi.handle();
    return discover(controller, controller, scsi, handle, EnclosureDiscovery::kNoEnclosure);
}

// The enclosure supplies only the place to publish under and the index to match. The commands go
// through the interfaces in box, and without them the visit fails before any command is sent.
Core::OperationReturn DiscoverExpander::visit(Schema::StorageEnclosure& enclosure) {
    EnclosureDiscovery::BoxInterfaces box;
    if (!EnclosureDiscovery::boxInterfaces(enclosure, box)) return Core::OperationReturn(ATTR_VALUE_STATUS_FAILURE);
    void* const handle = box.scsi->handle();
    return discover(enclosure, *box.bmic, *box.scsi, handle, box.boxIndex);
}

// The target is where expanders are published, while bmic and scsi are where the commands go. For
// a controller all three are the same object; for an enclosure they need not be.
Core::OperationReturn DiscoverExpander::discover(Core::Device& target, ConcreteBMICDevice& bmic,
                                                 ConcreteSCSIDevice& scsi, void* const& handle,
                                                 const unsigned char& boxIndex) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr owner = storageSystemFinder(target.getDevicePtr());
    ReportPhysicalLunsType2 report;
    // A report that cannot be read leaves the result at success with no expander published. Only
    // an identify in the loop can change the result.
    if (!report(scsi)) return result;
    for (ReportPhysicalLunsType2::EntryList::const_iterator it = report.begin(); it != report.end() && result; ++it) {
        const _REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY& entry = *it;
        // The mask ignores the top two bits of address byte 3 and wants the low six to be zero:
        // 0x40 passes, 0x41 is skipped.
        if (entry.bDeviceType != ReportPhysicalLunsType2::DEVICE_TYPE_EXPANDER || (entry.bLunAddress[3] & 0x3F) != 0)
            continue;
        ConcretePassThruDevice::_DEVICE_ADDRESS address;
        address.controller = handle;
        std::memcpy(address.busAddress, entry.bLunAddress, sizeof(address.busAddress));
        Schema::Expander* expander = new Schema::Expander(address);
        // Holds the expander while it is still a candidate, so one that turns out to belong
        // elsewhere is let go by the continue below.
        const DevicePtr device(expander);
        Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
        result = Schema::PhysicalDrive::identifyPhysicalDrive(owner, bmic, expander->bmicIndex(), status);
        const unsigned char box = status->bBoxIndex;
        // After a failed identify this continue leads to the loop condition, which tests result
        // and stops. After a mere mismatch of the box index the walk goes on with the next entry.
        if (!result || box != boxIndex) continue;
        const unsigned char physicalBox = status->bPhysicalBox;
        publishText(*expander, E::ATTR_NAME_PORT, portOf(*status.get()));
        // Both 0 and 0xFF leave the box attribute out. This number is only for display; the match
        // above used the box index.
        if (physicalBox != 0xFF && physicalBox != 0)
            publishText(*expander, E::ATTR_NAME_BOX, decimal(static_cast<unsigned int>(physicalBox)));
        publishText(*expander, E::ATTR_NAME_VENDOR_ID, textOf<8>(status->sDriveModel));
        // An expander names its product in the serial-number field.
        publishText(*expander, E::ATTR_NAME_PRODUCT_ID, textOf<16>(status->sDriveSerialNumber));
        publishText(*expander, E::ATTR_NAME_FIRMWARE_REVISION, wireText(status->sDriveFirmwareRevision));
        publishText(*expander, E::ATTR_NAME_WWID, wwidOf(*status.get()));
        publish(target, device);
    }
    return result;
}

// One filter serves both kinds of device this operation visits, controllers and enclosures.
Common::shared_ptr<Core::Filter> DiscoverExpander::pFilterImpl() const {
    return makeVerdictFilter(EnclosureDiscovery::controllerOrBoxAvailability);
}

}  // namespace Operations
