/*
 * Reads an external storage system with a series of controller commands and publishes what the
 * replies give as attributes of the device. The identify command goes first, because the later
 * publishing uses its reply; after it, a read that fails alone costs only its own values. A
 * VisitReads object carries the outcome from read to read and holds back further commands once the
 * visit has stopped. The capability tree is built separately: it starts from the RAID tree and
 * gains the host modes, asked of the box itself, when the box has an array controller below it and
 * passes the host mode filter.
 */
#include "storage/readstoragesysteminfo.h"

#include "commands/reply_checks.h"
#include "commands/accesscontrolkey.h"
#include "commands/commandtraits.h"
#include "commands/drive_map_bindings.h"
#include "commands/hostmodecommands.h"
#include "commands/reply_checks.h"
#include "commands/sensecontrollercommand.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "operations/filters/filterishostmodecontroller.h"
#include "schema/storagesystem.h"
#include "storage/lookupbyteword.h"
#include "storage/readarraycontrollerinfo.h"
#include "storage/reader_publishing.h"
#include "storage/visit_reads.h"
#include "storage/wire_text.h"

namespace Operations {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;
namespace AC = Interface::StorageMod::ArrayController;
namespace Init = Interface::StorageMod::Initiator;
namespace CAP = Interface::KELMMod::Capability;
using namespace ReaderPublishing;

// A bit of dwYetMoreControllerFlags. When it is set, publishRedundancy gives neither the submode
// nor the LUN ownership, even in asymmetrical active/active mode.
constexpr uint32_t kNoActiveActiveSubmode = 0x1000;
// Named because two places must agree on it: the first row of the table below and the submode test
// in publishRedundancy.
constexpr uint8_t kAsymmetricalActiveActive = 0x08;

// The redundancy modes in the order they are tested: the current mode is the first bit set.
struct RedundancyModeRow {
    // Tested against both the current mode byte and the supported modes byte of the redundancy
    // record, so it must hold exactly one bit.
    uint8_t bit;
    // The current mode and the supported modes are separate attributes with value names of their
    // own, hence two texts a row.
    const char* mode;
    const char* supported;
};

// Row order matters when several bits are set: a current mode of 0x18 is published as asymmetrical
// active/active, since the 0x08 row comes before the 0x10 row. For the supported modes it only
// orders the list: 0x13 gives symmetrical active/active, active/standby, primary/secondary.
const RedundancyModeRow kRedundancyModes[] = {
    {kAsymmetricalActiveActive, SS::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE,
     SS::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ASYMMETRICAL_ACTIVE_ACTIVE},
    {0x10, SS::ATTR_VALUE_REDUNDANCY_MODE_SYMMETRICAL_ACTIVE_ACTIVE,
     SS::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_SYMMETRICAL_ACTIVE_ACTIVE},
    {0x01, SS::ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY, SS::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ACTIVE_STANDBY},
    {0x02, SS::ATTR_VALUE_REDUNDANCY_MODE_PRIMARY_SECONDARY,
     SS::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_PRIMARY_SECONDARY},
};

// The current LUN ownership in the storage system's own map form.
LogicalDriveMap ownershipOf(const BMICDevice& device, const Common::copy_ptr<_REDUNDANT_CONTROLLER_PARAMETERS>& rcp) {
    // The reply's map is of another type, so it is copied drive by drive. The new map, built from
    // the device, sets the range of the loop.
    const CurrentLunOwnershipMap reported(device, rcp);
    LogicalDriveMap ownership(device);
    for (unsigned int i = 0; i < ownership.size(); ++i) ownership.set(i, reported.test(i));
    return ownership;
}

// The redundancy of the box: none known until its read gives it.
void forgetRedundancy(Schema::StorageSystem& storageSystem) {
    revokeAttribute(storageSystem, SS::ATTR_NAME_REDUNDANCY_MODE);
    revokeAttribute(storageSystem, SS::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE);
    revokeAttribute(storageSystem, SS::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED);
    // The active/active flag and its map are held apart from the attributes, so revoking those
    // does not reset them.
    storageSystem.ActiveActiveSettings(false, LogicalDriveMap());
}

// The caller must pass the reply of a command that succeeded, because the record is used at once.
void publishRedundancy(Schema::StorageSystem& storageSystem, const _IDENTIFY_CONTROLLER& identify,
                       const Common::copy_ptr<_REDUNDANT_CONTROLLER_PARAMETERS>& rcp) {
    const _REDUNDANT_CONTROLLER_PARAMETERS& record = *rcp.get();
    // Each publish below is conditional. Without this reset, a box that has left asymmetrical
    // active/active mode would keep showing its old submode and ownership.
    forgetRedundancy(storageSystem);
    const uint8_t current = record.bCurrentControllerMode;
    // With no current mode the supported modes below are still published.
    if (current != 0) {
        // Keeps the first matching row. It stays null when no bit of the table is set, as for
        // 0x04, and then neither mode nor submode is published.
        const RedundancyModeRow* mode = nullptr;
        for (const RedundancyModeRow& row : kRedundancyModes)
            if (mode == nullptr && (current & row.bit) != 0) mode = &row;
        if (mode != nullptr) publishText(storageSystem, SS::ATTR_NAME_REDUNDANCY_MODE, mode->mode);
        const uint32_t flags = identify.dwYetMoreControllerFlags;
        // With a current mode of 0x08 and flags of 0, the submode and the ownership follow the
        // mode; with flags of 0x1000 the mode stands alone.
        if (mode != nullptr && mode->bit == kAsymmetricalActiveActive && (flags & kNoActiveActiveSubmode) == 0) {
            // Only bit 0 counts here: 0x03 gives explicit, 0x02 gives implicit.
            const uint16_t slotFlags = record.wMoreSlotControlFlags;
            publishText(storageSystem, SS::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                        flag((slotFlags & 0x01) != 0, SS::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT,
                             SS::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT));
            ConcreteBMICDevice& bmic = storageSystem;
            storageSystem.ActiveActiveSettings(true, ownershipOf(bmic, rcp));
        }
    }
    Common::list<Core::AttributeValue> supported;
    for (const RedundancyModeRow& row : kRedundancyModes)
        if ((record.bSupportedControllerModes & row.bit) != 0) supported.push_back(Core::AttributeValue(row.supported));
    // An empty list is not published, so the attribute stays revoked.
    if (!supported.empty()) publishValue(storageSystem, SS::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED, supported);
}

// The host modes the box reports, under the program's key or, refused that, without one.
bool reportHostModes(Schema::StorageSystem& storageSystem, HostModeTable& modes) {
    // The commands need a place for the generation; the caller is not given it.
    unsigned int generation = 0;
    ConcreteSCSIDevice& scsi = storageSystem;
    ReportHostModes keyed(&modes, &generation);
    keyed.HostModeKeyIs(AccessControl::sspAccessKey());
    // Any failure leads to the second try, not just a refused key. Both commands write to the same
    // table, so the caller drops its contents when both fail.
    if (keyed(scsi)) return true;
    ReportHostModes open(&modes, &generation);
    open.HostModeKeyIs(Common::string());
    return open(scsi);
}

Common::shared_ptr<Core::Capability> textClass(const char* name, const char* action) {
    return Common::shared_ptr<Core::Capability>(new Core::CapabilityClass(name, CAP::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                                          CAP::ATTR_VALUE_CARDINALITY_SINGLE, action,
                                                                          CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
}

// Builds two levels: the class holds one instance a mode, and each instance holds a class of its
// own with the mode's number. A mode keyed 3 becomes an instance with the mode's name and, beneath
// it, the text 3.
Common::shared_ptr<Core::Capability> hostModeClass(const HostModeTable& modes) {
    Common::shared_ptr<Core::Capability> hostModes =
        textClass(Init::ATTR_NAME_HOST_MODE, CAP::ATTR_VALUE_ACTION_ABSOLUTE);
    // An empty table has no first entry to read below; the class is returned without instances.
    if (modes.empty()) return hostModes;
    // The table is ordered by key, so its first entry has the lowest mode number. The comparison
    // below is by name, so another number with the same name gets the same flag.
    const Common::string lowest = modes.begin()->second;
    for (HostModeTable::const_iterator it = modes.begin(); it != modes.end(); ++it) {
        Common::shared_ptr<Core::Capability> mode(
            new Core::CapabilityInstance(Core::AttributeValue(it->second), it->second == lowest, false));
        Core::CapabilityPublisher::Publish(*hostModes, mode);
        Common::shared_ptr<Core::Capability> number =
            textClass(Init::ATTR_NAME_HOST_MODE_NUMBER, CAP::ATTR_VALUE_ACTION_NONE);
        Core::CapabilityPublisher::Publish(
            *number, Common::shared_ptr<Core::Capability>(new Core::CapabilityInstance(
                         Core::AttributeValue(decimal(static_cast<unsigned int>(it->first))), false, false)));
        Core::CapabilityPublisher::Publish(*mode, number);
    }
    return hostModes;
}

// The surface and MNP status are optional: a box that does not answer them still reads
// successfully, and shows neither.
void publishOptionalStatus(Schema::StorageSystem& storageSystem,
                           const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify) {
    // Both commands run outside the visit's VisitReads, so their failures do not reach the
    // operation's result. The second is sent whatever the first did.
    ConcreteBMICDevice& bmic = storageSystem;
    SenseControllerCommand<SenseSurfaceStatusTrait> surface(0, 0);
    if (surface(bmic))
        ReadArrayControllerInfo::publishSurfaceStatusInfo(storageSystem, identify, surface.result());
    else
        ReadArrayControllerInfo::forgetSurfaceStatusInfo(storageSystem);
    SenseControllerCommand<SenseMNPStatusTrait> mnp(0, 0);
    if (mnp(bmic))
        ReadArrayControllerInfo::publishMNPStatusInfo(storageSystem, identify, mnp.result());
    else
        ReadArrayControllerInfo::forgetMNPStatusInfo(storageSystem);
}

// What the box's read gives but its identity (the box and node names by which it is found): none
// of it is known when the identify, with which all of it is composed, failed.
void forgetSettings(Schema::StorageSystem& storageSystem) {
    // Keep this list in step with what visit publishes after the identify: a value added there but
    // not here would outlive a failed identify.
    revokeAttribute(storageSystem, SS::ATTR_NAME_LOGICAL_DRIVE_COUNT);
    revokeAttribute(storageSystem, SS::ATTR_NAME_PHYSICAL_DRIVE_COUNT);
    ReadArrayControllerInfo::forgetCacheRatioInfo(storageSystem);
    ReadArrayControllerInfo::forgetParameterInfo(storageSystem);
    ReadArrayControllerInfo::forgetSurfaceStatusInfo(storageSystem);
    ReadArrayControllerInfo::forgetMNPStatusInfo(storageSystem);
    forgetRedundancy(storageSystem);
}

}  // namespace

ReadStorageSystemInfo::ReadStorageSystemInfo() : NamedOperation(TYPE_MODIFIER_ALL) {}

ReadStorageSystemInfo::~ReadStorageSystemInfo() {}

Core::OperationReturn ReadStorageSystemInfo::visit(Schema::StorageSystem& storageSystem) {
    VisitReads reads;
    // Set before the first command, so it stands even when the reads after it fail.
    publishText(storageSystem, SS::ATTR_NAME_STATUS, SS::ATTR_VALUE_STATUS_OK);
    ConcreteBMICDevice& bmic = storageSystem;
    // A failure with a named outcome forgets the settings and ends the visit. One that stops the
    // visit leaves them as they were, since readOrForget calls the lambda only while the visit is
    // going.
    SenseControllerCommand<IdentifyControllerTrait> identifyCommand(0, 0);
    // Every other reading is composed with the identity.
    if (!reads.readOrForget(identifyCommand, bmic, [&] { forgetSettings(storageSystem); })) return reads.result();
    const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify = identifyCommand.result();

    const unsigned short configured = ConfiguredLogicalDriveCount(identify);
    publishText(storageSystem, SS::ATTR_NAME_LOGICAL_DRIVE_COUNT, decimal(configured));
    // The two maps are merged before counting, so a drive in both counts once: drives 0, 1, 2
    // present and 2, 3 external give 4.
    PresentDriveMap present(bmic, identify);
    present |= ExternalDriveMap(bmic, identify);
    publishText(storageSystem, SS::ATTR_NAME_PHYSICAL_DRIVE_COUNT, decimal(present.count()));

    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cache(0, 0);
    if (reads.readOrForget(cache, bmic, [&] { ReadArrayControllerInfo::forgetCacheRatioInfo(storageSystem); }))
        ReadArrayControllerInfo::publishCacheRatioInfo(storageSystem, identify, cache.result());

    SenseControllerCommand<SenseControllerParametersTrait> parameters(0, 0);
    if (reads.readOrForget(parameters, bmic, [&] { ReadArrayControllerInfo::forgetParameterInfo(storageSystem); })) {
        ReadArrayControllerInfo::publishParameterInfo(storageSystem, identify, parameters.result(),
                                                      storageSystem.productID());
        // The name ends at the field's first NUL; the bytes after it are no part of it. A name
        // that is no text is not the one the box was given: its name is not known.
        Common::string boxName = wireText(parameters.result()->sHardwareName);
        if (ReplyChecks::textOrZeros(boxName.c_str(), boxName.size())) {
            // A box without a name goes by its chassis serial number when it has one; otherwise
            // the empty name is published.
            if (boxName.empty() && storageSystem.hasAttribute(SS::ATTR_NAME_CHASSIS_SERIAL_NUMBER))
                boxName = storageSystem.getValueFor(SS::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
            publishAlways(storageSystem, SS::ATTR_NAME_BOX_NAME, boxName);
        }
    }

    // These commands do not pass through reads, so the stop has to be tested here, or they would
    // still go out after the visit has stopped.
    if (reads.going()) publishOptionalStatus(storageSystem, identify);

    SenseControllerCommand<SenseRedundantParameterTrait> redundant(0, 0);
    if (reads.readOrForget(redundant, bmic, [&] { forgetRedundancy(storageSystem); }))
        publishRedundancy(storageSystem, *identify.get(), redundant.result());

    SenseControllerCommand<SenseSubsystemInformationTrait> subsystem(0, 0);
    // Uses read and not readOrForget: the node name is part of the box's identity, so a failed
    // read leaves the earlier one. A name of eight zero bytes is not published either.
    if (reads.read(subsystem, bmic) && !allZero(subsystem.result()->bNodeName, 8))
        publishText(storageSystem, SS::ATTR_NAME_NODE_NAME, hexBytes(subsystem.result()->bNodeName, 8));
    return reads.result();
}

Common::shared_ptr<Core::Capability> ReadStorageSystemInfo::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    Common::shared_ptr<Core::Capability> root = getRaidCapabilityPtr(device);
    Schema::StorageSystem* storageSystem = dynamic_cast<Schema::StorageSystem*>(device.get());
    // Any other kind of device gets the RAID tree alone.
    if (storageSystem == 0) return root;
    Core::DeviceFinder finder(device);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    // Only the presence of a controller below the box matters here; the one found is not used
    // further.
    if (finder.find(Core::DeviceFinder::DOWN).get() == 0) return root;
    if (!FilterIsHostModeController().apply(device)) return root;
    HostModeTable modes;
    // Sends up to two commands to the box. When both fail the table is emptied, so the host mode
    // class is still published, but without instances.
    if (!reportHostModes(*storageSystem, modes)) modes.clear();
    Core::CapabilityPublisher::Publish(*root, hostModeClass(modes));
    return root;
}

}  // namespace Operations
