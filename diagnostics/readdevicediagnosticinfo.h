// The diagnostic read operation: the diagnostic data tree of one device, built by its kind's
// visit from the controller structures and SCSI pages read for it.
#pragma once

#include "common/ctlcopyptr.h"
#include "core/namedoperation.h"
#include "core/publishers.h"
#include "diagnostics/commanderror.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/diagnostictree.h"
#include "commands/ports/bmicdevice.h"
#include "commands/ports/scsidevice.h"
#include "schema/visitors.h"

namespace Operations {

// Performed on a device, it returns "ATTR_NAME_DIAGNOSTIC_DATA", the root of the device's
// report, with status success: a command that fails leaves its error record in the tree and
// changes nothing else. It takes no arguments, and the re-enumeration never performs it.
class ReadDeviceDiagnosticInfo
    : public Schema::VisitorArray,
      public Schema::VisitorArrayController,
      public Schema::VisitorDriveCage,
      public Schema::VisitorExpander,
      public Schema::VisitorHostBusAdapter,
      public Schema::VisitorInitiator,
      public Schema::VisitorLogicalDrive,
      public Schema::VisitorPhysicalDrive,
      public Schema::VisitorSEP,
      public Schema::VisitorStorageEnclosure,
      public Schema::VisitorStorageSystem,
      public Schema::VisitorTapeDrive,
      public Core::NamedOperation<Interface::DiagnosticMod::StorageSystem::OPERATION_READ_DEVICE_DIAGNOSTIC_INFO,
                                  Core::DeviceOperation::TYPE_READ>,
      public Core::AttributeCompositePublisher {
public:
    typedef DiagnosticTree::NodePtr NodePtr;

    // The first construction in the process registers the type proxies the layout uses.
    ReadDeviceDiagnosticInfo();
    ~ReadDeviceDiagnosticInfo() override;

    using Core::DeviceOperation::visit;
    Core::OperationReturn visit(Schema::Array& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Core::OperationReturn visit(Schema::DriveCage& device) override;
    Core::OperationReturn visit(Schema::Expander& device) override;
    Core::OperationReturn visit(Schema::HostBusAdapter& device) override;
    Core::OperationReturn visit(Schema::Initiator& device) override;
    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Core::OperationReturn visit(Schema::SEP& device) override;
    Core::OperationReturn visit(Schema::StorageEnclosure& device) override;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::TapeDrive& device) override;

    // The framework every reader fills the tree with (see diagnostictree.h).
    static NodePtr findComposite(NodePtr parent, const char* name) {
        return DiagnosticTree::findComposite(parent, name);
    }
    // Lays the buffer out under the structure node; only bytes inside it are read.
    template <class Structure>
    static void ProcessStructure(const char* structure, const Common::copy_ptr<Structure>& buffer, NodePtr node) {
        DiagnosticTree::walkStructure(structure, reinterpret_cast<const unsigned char*>(buffer.get()), buffer.size(),
                                      node);
    }
    static void ProcessStructure(const char* structure, const unsigned char* buffer, unsigned int length,
                                 NodePtr node) {
        DiagnosticTree::walkStructure(structure, buffer, length, node);
    }
    template <class Command>
    static void CommandError(const Command& command, const char* structure, NodePtr parent, const char* variation) {
        DiagnosticTree::appendCommandError(command, structure, parent, variation);
    }

    // SCSI pages and reports, each as a structure node under `node` or its error record.
    void GetHostAttributes(SCSIDevice& device, NodePtr node);
    void GetHostModes(SCSIDevice& device, NodePtr node);
    void GetSSP2(SCSIDevice& device, NodePtr node);
    void GetModeSense(SCSIDevice& device, NodePtr node);
    void GetVPDPage80(SCSIDevice& device, NodePtr node);
    void GetVPDPage83(SCSIDevice& device, NodePtr node);

    // Controller structures of a drive, a bus position and the controller's state, each laid out
    // under `parent` or its error record.
    void GetIdentifyPhysicalDrive(BMICDevice& device, NodePtr parent, const unsigned short& number);
    void GetSenseBusParameters(BMICDevice& device, NodePtr parent, const unsigned char& target,
                               const unsigned char& bus);
    void GetSenseControllerCacheConfigStatus(BMICDevice& device, NodePtr parent);
    void GetSenseControllerParameters(BMICDevice& device, NodePtr parent);
    void GetSenseMaintenance(BMICDevice& device, NodePtr parent);
    void GetSenseMNPStatus(BMICDevice& device, NodePtr parent);
    void GetSenseMNPViolations(BMICDevice& device, NodePtr parent);
    void GetSenseRedundantParameter(BMICDevice& device, NodePtr parent);
    void GetSenseSubsystemInformation(BMICDevice& device, NodePtr parent);
    void GetSenseSurfaceStatus(BMICDevice& device, NodePtr parent);
};

}  // namespace Operations
