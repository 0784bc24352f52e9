// The diagnostic report of a logical drive: its identify, configuration and status records
// interpreted, the controller's surface status, its mirror pairs when it is mirrored, its volume
// profile and its product-data pages.
#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "commands/structures/logical_drive_structures.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/logicaldrivereportsections.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"
#include "schema/logicaldrive.h"
#include "schema/raid_levels.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

using namespace DiagnosticRows;
namespace SLD = Interface::StorageMod::LogicalDrive;

constexpr MembersOf<_IDENTIFY_LOGICAL_DRIVE> kIdentity{};
constexpr BitRow kBootRow = {kIdentity("bBIOSDisableFlag"),
                             0,
                             SLD::ATTR_NAME_BOOT_SUPPORT,
                             {SLD::ATTR_VALUE_BOOT_SUPPORT_DISABLED, kInformational},
                             {SLD::ATTR_VALUE_BOOT_SUPPORT_ENABLED, nullptr},
                             kAlways};

// RAID 1 and 1+0 drives, as the tree knows them, keep mirror pairs.
bool mirrored(const Schema::LogicalDrive& drive) {
    if (!drive.hasAttribute(SLD::ATTR_NAME_RAID)) return false;
    return Schema::isPlainMirror(drive.getValueFor(SLD::ATTR_NAME_RAID));
}

}  // namespace

Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::LogicalDrive& device) {
    Core::OperationReturn result;
    const NodePtr root = DiagnosticTree::beginReport(result, SLD::ATTR_VALUE_TYPE_LOGICAL_DRIVE, device);
    const ControllerFeatures::DevicePtr self = device.getDevicePtr();
    // Per-drive arrays of controllers with neither the SAS features nor the small drive map number
    // a rebuilding drive 128 past its device number.
    const unsigned short driveOffset = ControllerFeatures::driveArrayOffset(self);
    const LogicalDriveReport::Visit visit = {device, device.logicalDriveNumber(), self, root};

    SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(visit.number, 0, 0);
    const NodePtr identified = DiagnosticTree::readStructure(identify, visit.device, "IDENTIFY_LOGICAL_DRIVE", root);
    if (identified.get() != nullptr)
        Section(identified, Reply(DiagnosticTree::replyBytes(identify), identify.result().size())).apply(kBootRow);

    LogicalDriveReport::DriveSets drives;
    LogicalDriveReport::appendConfiguration(visit, drives);
    LogicalDriveReport::appendStatus(visit, drives, driveOffset);
    GetSenseSurfaceStatus(visit.device, root);
    if (mirrored(device)) LogicalDriveReport::appendMirrorPairs(visit, drives);
    SenseLogicalDriveCommand<ReadVolumeProfileDataTrait> profile(visit.number, 0, 0);
    DiagnosticTree::readStructure(profile, visit.device, "VOLUME_PROFILE_DATA_TOTAL", root);
    GetVPDPage80(device, root);
    GetVPDPage83(device, root);
    return result;
}

}  // namespace Operations
