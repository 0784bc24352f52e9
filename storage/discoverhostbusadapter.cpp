/*
 * Builds a host bus adapter device for each fibre adapter and each local array controller, and
 * fills it from the library's host record. Fibre adapters get their names from the library, while
 * controllers are also sent commands to learn their SAS addresses or else give their access id.
 * Next to the attributes the visit keeps marks on the root and on the adapters that say whether
 * the ports are all known. Initiator discovery reads those marks and the port attributes to tell
 * this host's ports from other hosts', so a failed read must reach a mark and not just leave an
 * attribute out.
 */
#include "storage/discoverhostbusadapter.h"

#include <cstdio>

#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "common/ctllist.h"
#include "io/concretebmicdevice.h"
#include "io/fibrehbaiterator.h"
#include "io/localarraycontrolleriterator.h"
#include "schema/hostbusadapter.h"
#include "schema/modroot.h"
#include "storage/discovery_models.h"
#include "storage/discovery_support.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
namespace HBA = Interface::StorageMod::HostBusAdapter;

constexpr unsigned int kBusEisa = 1;
constexpr unsigned int kBusPci = 2;
// Upper bound for both port loops in publishSasAddresses, whatever count the controller reports.
constexpr unsigned int kPortEntries = 8;

// A bus type outside these three gives an empty text, not an error.
const char* busTypeText(unsigned int busType) {
    switch (busType) {
        case 0:
            return HBA::ATTR_VALUE_BUS_TYPE_ISA;
        case kBusEisa:
            return HBA::ATTR_VALUE_BUS_TYPE_EISA;
        case kBusPci:
            return HBA::ATTR_VALUE_BUS_TYPE_PCI;
        default:
            return "";
    }
}

// Eight bytes as sixteen upper-case hexadecimal digits, in stored order.
Common::string hexBytes(const unsigned char* bytes) {
    // Sixteen digits and a closing NUL. Each pair is written with its own NUL, which the next pair
    // overwrites; the last pair starts at index 14 and puts its NUL at index 16, the end of the
    // buffer. Bytes 0x50 0x0A at the front give "500A".
    char text[17];
    for (unsigned int i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02X", bytes[i]);
    return Common::string(text, 16);
}

// The order matters in two places. The slot has to be there before PublishSubsystemID, which may
// add a suffix to it, and the OK status comes before the port checks, which replace it with a
// warning when no address or access id is found.
void publishHostInfo(Core::Device* adapter, const _INFOMGR_HOST_DEVICE_INFO& info) {
    const unsigned int busType = info.dwDeviceKind;
    publishText(*adapter, HBA::ATTR_NAME_BUS_TYPE, busTypeText(busType));
    DiscoverHostBusAdapter::PublishPCIInfo(adapter, busType, info.wPciDomain, info.bPciBus, info.bPciDevice,
                                           info.bPciFunction);
    // The slot number is passed twice, as s1 for form 0 and as s7 for form 1, since each form
    // reads its own parameter.
    DiscoverHostBusAdapter::PublishSlotInformation(adapter, info.dwLocationForm, info.wSlot, info.wCabinet, info.wCell,
                                                   info.wIOCabinet, info.wIOBay, info.wIOChassis, info.wSlot);
    DiscoverHostBusAdapter::PublishSubsystemID(adapter, busType, info.dwBoardId, info.dwEisaSubsystemId);
    publishText(*adapter, HBA::ATTR_NAME_STATUS, HBA::ATTR_VALUE_STATUS_OK);
}

// The SAS addresses of a controller's ports, internal ones first; empty ports are left out. False
// when the controller's subsystem read failed: its ports are not known.
bool publishSasAddresses(Schema::HostBusAdapter& adapter, ConcreteBMICDevice& controller) {
    typedef Common::list<Core::AttributeValue, Common::DefaultAllocator> AddressList;
    AddressList addresses;
    SenseControllerCommand<SenseSubsystemInformationTrait> subsystem(0, 0);
    const bool read = subsystem(controller);
    if (read) {
        const _SUBSYSTEM_PARAMETERS& reply = *subsystem.result().get();
        const unsigned int internal = reply.bInternalPortCount, external = reply.bExternalPortCount;
        // The port tables are walked as plain bytes, one entry size at a time, and hexBytes takes
        // the first eight bytes of each entry.
        const unsigned char* const internalPorts =
            reinterpret_cast<const unsigned char*>(&reply.additionalInternalPortInfo);
        const unsigned char* const externalPorts =
            reinterpret_cast<const unsigned char*>(&reply.additionalExternalPortInfo);
        const unsigned int entrySize = sizeof(reply.additionalInternalPortInfo[0]);
        // The counts are the controller's; no more entries are read than the reply holds.
        for (unsigned int i = 0; i < internal && i < kPortEntries; ++i) {
            const Common::string address = hexBytes(internalPorts + i * entrySize);
            // An address of all zeros stands for an empty port. Letting it through would also keep
            // the warning below from being published.
            if (address != "0000000000000000") addresses.push_back(Core::AttributeValue(address));
        }
        for (unsigned int i = 0; i < external && i < kPortEntries; ++i) {
            const Common::string address = hexBytes(externalPorts + i * entrySize);
            if (address != "0000000000000000") addresses.push_back(Core::AttributeValue(address));
        }
    }
    if (!addresses.empty())
        Core::AttributePublisher::Publish(
            adapter, Core::Attribute(HBA::ATTR_NAME_SAS_ADDRESS, Core::AttributeValue(addresses)), false);
    // The warning covers both a failed read and a reply whose ports were all empty.
    if (!adapter.hasAttribute(HBA::ATTR_NAME_SAS_ADDRESS))
        publishText(adapter, HBA::ATTR_NAME_STATUS, HBA::ATTR_VALUE_STATUS_WARNING_NO_SAS_ADDRESS);
    // Tells whether the reply arrived, not whether it held an address: a controller that answers
    // with empty ports only gets the warning but counts as read.
    return read;
}

// How the host names a local controller's ports: by their SAS addresses or by the access id. A
// failed identify leaves the form as the zero-filled reply tells it, and the adapter is marked: its
// ports are not all known, so no host may be taken for another host's for want of them. So is one
// whose access id came back as no text.
void publishControllerPorts(Schema::HostBusAdapter& adapter, ConcreteBMICDevice& controller,
                            const Common::string& accessId, bool accessIdRead) {
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    bool read = identify(controller);
    if (isSas(*identify.result().get())) {
        // The call stands first so that it runs even when the identify failed; with read in front,
        // the short circuit would skip the addresses.
        read = publishSasAddresses(adapter, controller) && read;
    } else {
        // Here both the identify and the access id must have been read, since a failed identify
        // may have led to this branch without telling the real form.
        read = read && accessIdRead;
        publishText(adapter, HBA::ATTR_NAME_ACCESS_ID, accessId);
        if (!adapter.hasAttribute(HBA::ATTR_NAME_ACCESS_ID))
            publishText(adapter, HBA::ATTR_NAME_STATUS, HBA::ATTR_VALUE_STATUS_WARNING_NO_ACCESS_ID);
    }
    markRead(adapter, kAdapterPortsUnread, read);
}

}  // namespace

DiscoverHostBusAdapter::DiscoverHostBusAdapter() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverHostBusAdapter::~DiscoverHostBusAdapter() {}

// Publishes a place only for a PCI bus. A field with all bits set (0xFFFF for the domain, 0xFF for
// the others) is left out by itself, while 0 is a real value and is published.
void DiscoverHostBusAdapter::PublishPCIInfo(Core::Device* device, const unsigned int& busType,
                                            const unsigned short& domain, const unsigned char& bus,
                                            const unsigned char& deviceNumber, const unsigned char& function) {
    if (busType != kBusPci) return;
    if (domain != 0xFFFF) publishText(*device, HBA::ATTR_NAME_PCI_DOMAIN, decimal(domain));
    if (bus != 0xFF) publishText(*device, HBA::ATTR_NAME_PCI_BUS, decimal(static_cast<unsigned int>(bus)));
    if (deviceNumber != 0xFF)
        publishText(*device, HBA::ATTR_NAME_PCI_DEVICE, decimal(static_cast<unsigned int>(deviceNumber)));
    if (function != 0xFF)
        publishText(*device, HBA::ATTR_NAME_PCI_FUNCTION, decimal(static_cast<unsigned int>(function)));
}

// The form decides which parameters count. Form 0 publishes s1 to s6 as the full place in a
// cabinet system, form 1 publishes only s7 as the slot, and other forms publish nothing.
void DiscoverHostBusAdapter::PublishSlotInformation(Core::Device* device, unsigned int form, unsigned short s1,
                                                    unsigned short s2, unsigned short s3, unsigned short s4,
                                                    unsigned short s5, unsigned short s6, unsigned short s7) {
    if (form == 0) {
        publishText(*device, HBA::ATTR_NAME_SLOT, decimal(s1));
        publishText(*device, HBA::ATTR_NAME_CABINET, decimal(s2));
        publishText(*device, HBA::ATTR_NAME_CELL, decimal(s3));
        publishText(*device, HBA::ATTR_NAME_IO_CABINET, decimal(s4));
        publishText(*device, HBA::ATTR_NAME_IO_BAY, decimal(s5));
        publishText(*device, HBA::ATTR_NAME_IO_CHASSIS, decimal(s6));
    } else if (form == 1) {
        // Only in this form does 255 mean that the slot is not known; form 0 would publish it as a
        // number.
        publishText(*device, HBA::ATTR_NAME_SLOT,
                    s7 == 255 ? Common::string(HBA::ATTR_VALUE_SLOT_UNKNOWN) : decimal(s7));
    }
}

void DiscoverHostBusAdapter::PublishSubsystemID(Core::Device* device, unsigned int busType, unsigned int pciId,
                                                unsigned int eisaId) {
    // PCI and EISA each have their own id. On any other bus the id is 0 and is still published, as
    // "0".
    const unsigned int id = busType == kBusPci ? pciId : busType == kBusEisa ? eisaId : 0;
    publishText(*device, HBA::ATTR_NAME_SUBSYSTEM_ID, decimal(id));
    // One particular subsystem id gets a "b" after its slot, so slot 3 becomes "3b". This needs a
    // slot published earlier, and an unknown slot keeps its text unchanged. Calling it twice on
    // the same device would add the suffix twice.
    if (id != DiscoveryModels::kSlotSuffixSubsystemId || !device->hasAttribute(HBA::ATTR_NAME_SLOT)) return;
    const Common::string slot = device->getValueFor(HBA::ATTR_NAME_SLOT);
    if (slot != HBA::ATTR_VALUE_SLOT_UNKNOWN) publishText(*device, HBA::ATTR_NAME_SLOT, slot + "b");
}

// Returns success even when adapters could not be read; what is lacking shows in the marks and in
// the adapters' status.
Core::OperationReturn DiscoverHostBusAdapter::visit(Schema::ModRoot& root) {
    // An adapter found again takes this visit's marks, not an earlier one's.
    unmarkChildren(root, HBA::ATTR_VALUE_TYPE_HBA, kAdapterPortsUnread);
    FibreHBAIterator fibre;
    for (FibreHBAIterator::iterator it = fibre.begin(); it != fibre.end(); ++it) {
        const _INFOMGR_FIBRE_DEVICE_INFO names = fibre.getFibreDeviceInfo(*it);
        const _INFOMGR_HOST_DEVICE_INFO host = fibre.getHostDeviceInfo(*it);
        Schema::HostBusAdapter* adapter = new Schema::HostBusAdapter(*it);
        // The fibre handle and host record are not shared with this loop: a controller's device is
        // made from its own handle, and its ports come from commands sent to it.
        const DevicePtr device(adapter);
        publishText(*adapter, HBA::ATTR_NAME_WWN_NODE, hexBytes(names.bNodeWwn));
        publishText(*adapter, HBA::ATTR_NAME_WWN_PORT, hexBytes(names.bPortWwn));
        publishHostInfo(adapter, host);
        if (adapter->hasAttribute(HBA::ATTR_NAME_WWN_PORT)) publish(root, device);
    }
    // This mark on the root speaks for adapters that did not answer the listing and so may have no
    // device to carry a mark themselves.
    markRead(root, kFibrePortsUnread, fibre.everyAdapterAnswered());
    LocalArrayControllerIterator controllers;
    for (LocalArrayControllerIterator::iterator it = controllers.begin(); it != controllers.end(); ++it) {
        const _INFOMGR_HOST_DEVICE_INFO host = controllers.getHostDeviceInfo(*it);
        Schema::HostBusAdapter* adapter = new Schema::HostBusAdapter(*it);
        const DevicePtr device(adapter);
        // Used only to send this controller the identify and subsystem commands; it lives for one
        // pass of the loop and is not the device that gets published.
        ConcreteBMICDevice controller(*it, false, LayoutLimits::FIXED_LOGICAL_DRIVES,
                                      LayoutLimits::FIXED_PHYSICAL_DRIVES);
        publishHostInfo(adapter, host);
        publishControllerPorts(*adapter, controller, controllers.getAccessID(*it), controllers.accessIDRead(*it));
        // Unlike a fibre adapter without a port name, a controller without an address or access id
        // is still published, with the warning in its status.
        publish(root, device);
    }
    // The same mark name is used on single adapters for failed port reads. On the root it says
    // that the list of controllers itself was not fully answered, and initiator discovery checks
    // both places on a SCSI bus.
    markRead(root, kAdapterPortsUnread, controllers.everyControllerAnswered());
    return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

}  // namespace Operations
