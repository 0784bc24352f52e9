// The frames of the array-controller and logical-drive reports: the report root and the
// identify structure each report starts with. The readers and interpretations that follow
// them in each report are added with those reports.
#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "commands/sensecontrollercommand.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

namespace Operations {

Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::ArrayController& device) {
    Core::OperationReturn result;
    const NodePtr root = DiagnosticTree::beginReport(
        result, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, device);
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    DiagnosticTree::readStructure(identify, static_cast<BMICDevice&>(device), "IDENTIFY_CONTROLLER", root);
    return result;
}

Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::LogicalDrive& device) {
    Core::OperationReturn result;
    const NodePtr root =
        DiagnosticTree::beginReport(result, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE, device);
    SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(device.logicalDriveNumber(), 0, 0);
    DiagnosticTree::readStructure(identify, static_cast<BMICDevice&>(device), "IDENTIFY_LOGICAL_DRIVE", root);
    return result;
}

}  // namespace Operations
