// The diagnostic reports of a physical drive and a tape drive: what their controller knows of
// them and, outside the external enclosure models, the drive's own SCSI pages.
#include "commands/commandtraits.h"
#include "commands/mnpcommands.h"
#include "commands/sensephysicaldrivecommand.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/storagemodels.h"
#include "diagnostics/structuresection.h"
#include "schema/physicaldrive.h"
#include "schema/storagemodnames.h"
#include "schema/tapedrive.h"

namespace Operations {

namespace {

namespace Composite = Interface::DiagnosticMod::AttributeComposite;
namespace SS = Interface::StorageMod::StorageSystem;
using ControllerFeatures::DevicePtr;

// The statistics selectors every reader of the drive statistics sends.
const unsigned char kStatisticsSelector1 = 0;
const unsigned char kStatisticsSelector2 = 2;

// A drive without a parent yields an empty pointer, which the two tests below accept.
DevicePtr storageScopeOfDrive(const Core::Device& drive) {
    return drive.hasParent() ? ControllerFeatures::storageScopeOf(drive.pParent()) : DevicePtr();
}

// The null check must come first, as the scope is empty for a drive without a parent.
bool hasStorageSystemName(const DevicePtr& scope) {
    return scope.get() != nullptr && scope->hasAttribute(SS::ATTR_NAME_STORAGE_SYSTEM_NAME);
}

// False also when there is no scope or no name. The two visits treat that case differently: a
// physical drive is still asked for its own pages, a tape drive is not.
bool insideEnclosureModel(const DevicePtr& scope) {
    return hasStorageSystemName(scope) &&
           StorageModels::isEnclosureModel(scope->getValueFor(SS::ATTR_NAME_STORAGE_SYSTEM_NAME));
}

// The forwarding reference lets callers pass a temporary command. Inside, the parameter is a named
// object, and the temporary lives until the call has finished, so the reply is laid out while the
// command still exists. The node is not returned because these structures get no further
// interpretation.
template <class Command>
void readDriveStructure(Command&& command, BMICDevice& device, const char* structure,
                        const DiagnosticTree::NodePtr& root, const char* variation = nullptr) {
    DiagnosticTree::readStructure(command, device, structure, root, variation);
}

}  // namespace

// Controller-side data comes first, addressed by the drive number the controller uses, and the
// drive's own SCSI pages come last. The surface status and the MNP violations are read without
// that number, since their commands answer for the controller's drives as a whole.
Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::PhysicalDrive& device) {
    Core::OperationReturn result;
    const NodePtr root = DiagnosticTree::beginReport(
        result, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, device);
    const DevicePtr scope = storageScopeOfDrive(device);
    // Converted once and used for every request about this drive, so that all of them address the
    // same one.
    const unsigned short number = ControllerFeatures::controllerDriveNumber(device, device.physicalDriveNumber());

    GetIdentifyPhysicalDrive(device, root, number);
    GetSenseSurfaceStatus(device, root);
    // Both statistics requests carry the same selectors; the report tells them apart.
    readDriveStructure(SenseMNPStatistics(number, kStatisticsSelector1, kStatisticsSelector2), device,
                       "SENSE_MNP_STATISTICS", root, Composite::ATTR_VALUE_VARIATION_MNP_SINCE_FACTORY);
    readDriveStructure(SenseMNPStatistics(number, kStatisticsSelector1, kStatisticsSelector2), device,
                       "SENSE_MNP_STATISTICS", root, Composite::ATTR_VALUE_VARIATION_MNP_SINCE_RESET);
    GetSenseMNPViolations(device, root);
    readDriveStructure(MNPParameterControl(number, 0, 0), device, "MNP_PARAMETER_CONTROL", root);
    // Serial and parallel SCSI drives have separate error logs with different layouts. The
    // features of the storage scope decide, so exactly one of the two is requested.
    if (ControllerFeatures::hasSasFeatures(scope))
        readDriveStructure(SensePhysicalDriveCommand<GetSerialSCSIPhysicalDriveErrorLogTrait, false>(number, 0), device,
                           "SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", root);
    else
        readDriveStructure(SensePhysicalDriveCommand<GetParallelSCSIPhysicalDriveErrorLogTrait, false>(number, 0),
                           device, "PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", root);
    // Only a recognised enclosure model suppresses these pages; a drive with no scope or an
    // unnamed one still gets them.
    if (!insideEnclosureModel(scope)) {
        GetModeSense(device, root);
        GetVPDPage80(device, root);
        GetVPDPage83(device, root);
    }
    return result;
}

// A shorter report than a physical drive's: identification, the special inquiry and, under a
// stricter condition, two product-data pages. No statistics, error log or mode pages are
// requested.
Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::TapeDrive& device) {
    Core::OperationReturn result;
    const NodePtr root =
        DiagnosticTree::beginReport(result, Interface::StorageMod::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE, device);
    const DevicePtr scope = storageScopeOfDrive(device);
    // The tape drive's number goes through the same conversion as a physical drive's, and the same
    // kind of drive command then uses it.
    const unsigned short number = ControllerFeatures::controllerDriveNumber(device, device.tapeDriveNumber());

    GetIdentifyPhysicalDrive(device, root, number);
    readDriveStructure(SensePhysicalDriveCommand<PassThroughSpecialInquiryTrait, false>(number, 0), device,
                       "PASS_THROUGH_SPECIAL_INQUIRY", root);
    // A tape drive outside a named storage system (behind a host controller) is not asked.
    if (hasStorageSystemName(scope) && !insideEnclosureModel(scope)) {
        // Reached only when the scope has a name and that name is not an enclosure model.
        GetVPDPage80(device, root);
        GetVPDPage83(device, root);
    }
    return result;
}

}  // namespace Operations
