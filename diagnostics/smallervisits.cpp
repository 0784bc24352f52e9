// The diagnostic reports of the kinds with little of their own to read: array, initiator,
// drive cage, storage enclosure, expander, SEP and host bus adapter.
#include "diagnostics/readdevicediagnosticinfo.h"
#include "schema/array.h"
#include "schema/drivecage.h"
#include "schema/expander.h"
#include "schema/hostbusadapter.h"
#include "schema/initiator.h"
#include "schema/sep.h"
#include "schema/storageenclosure.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace SM = Interface::StorageMod;
using DiagnosticTree::beginReport;

// An array's report consists only of what beginReport puts into result. No controller structure is
// read under it, so the returned root node is not kept.
Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::Array& device) {
    Core::OperationReturn result;
    beginReport(result, SM::Array::ATTR_VALUE_TYPE_ARRAY, device);
    return result;
}

Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::Initiator& device) {
    Core::OperationReturn result;
    beginReport(result, SM::Initiator::ATTR_VALUE_TYPE_INITIATOR, device);
    return result;
}

Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::DriveCage& device) {
    Core::OperationReturn result;
    const NodePtr root = beginReport(result, SM::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE, device);
    // The cage's own target and bus numbers select the parameters to read. The target goes first
    // and the bus second, an order the enclosure visit has to match.
    GetSenseBusParameters(device, root, device.targetNumber(), device.busNumber());
    return result;
}

Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::StorageEnclosure& device) {
    Core::OperationReturn result;
    const NodePtr root = beginReport(result, SM::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE, device);
    const Schema::StorageEnclosure::CageLocationList locations = device.driveCageLocationList();
    // Each entry is a pair holding the bus number in first and the target number in second, so the
    // two are passed in reverse to fit the target-then-bus order used for a drive cage. Every
    // listed cage adds its own read under the one root, and an empty list adds none.
    for (Schema::StorageEnclosure::CageLocationList::const_iterator location = locations.begin();
         location != locations.end(); ++location)
        GetSenseBusParameters(device, root, location->second, location->first);
    return result;
}

Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::Expander& device) {
    Core::OperationReturn result;
    const NodePtr root = beginReport(result, SM::Expander::ATTR_VALUE_TYPE_EXPANDER, device);
    // An expander is read through the same identify call as a SEP, with its BMIC index as the
    // drive number.
    GetIdentifyPhysicalDrive(device, root, device.bmicIndex());
    return result;
}

Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::SEP& device) {
    Core::OperationReturn result;
    const NodePtr root = beginReport(result, SM::SEP::ATTR_VALUE_TYPE_SEP, device);
    GetIdentifyPhysicalDrive(device, root, device.bmicIndex());
    return result;
}

Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::HostBusAdapter& device) {
    Core::OperationReturn result;
    const NodePtr root = beginReport(result, SM::HostBusAdapter::ATTR_VALUE_TYPE_HBA, device);
    // Both pages hang under the same root, and page 80 is requested before page 83.
    GetVPDPage80(device, root);
    GetVPDPage83(device, root);
    return result;
}

}  // namespace Operations
