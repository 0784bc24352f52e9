// The controller-state structures a report shows as they are, without interpretation: the MNP
// status and the subsystem information. Each reader sends its command and lays the reply out, or
// leaves the command's error record.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"

namespace Operations {

namespace {

template <class Trait>
void readControllerStructure(BMICDevice& device, const DiagnosticTree::NodePtr& parent, const char* structure) {
    SenseControllerCommand<Trait> command(0, 0);
    DiagnosticTree::readStructure(command, device, structure, parent);
}

}  // namespace

void ReadDeviceDiagnosticInfo::GetSenseMNPStatus(BMICDevice& device, NodePtr parent) {
    readControllerStructure<SenseMNPStatusTrait>(device, parent, "MNP_STATUS");
}

void ReadDeviceDiagnosticInfo::GetSenseSubsystemInformation(BMICDevice& device, NodePtr parent) {
    readControllerStructure<SenseSubsystemInformationTrait>(device, parent, "SUBSYSTEM_PARAMETERS");
}

}  // namespace Operations
