// The diagnostic report of an array controller: its identify-controller data interpreted, the
// state readers its location calls for, its expansion abilities or the initiators logged in to it,
// its product-data pages and, in this host, the NVRAM of its board.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/controllerreportsections.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;

// A controller without the location attribute matches no location. It is then neither remote nor
// local, and the report treats it like any other controller that is not local.
bool locatedAt(const Schema::ArrayController& device, const char* location) {
    return device.hasAttribute(AC::ATTR_NAME_LOCATION) && device.getValueFor(AC::ATTR_NAME_LOCATION) == location;
}

}  // namespace

// The identify data is read first because later sections depend on it: the SAS flag shapes the
// logged-in initiators and the board identifier selects the NVRAM layout. The root is already in
// the result, so each section only appends to it.
Core::OperationReturn ReadDeviceDiagnosticInfo::visit(Schema::ArrayController& device) {
    Core::OperationReturn result;
    const NodePtr root = DiagnosticTree::beginReport(result, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, device);
    const ControllerFeatures::DevicePtr self = device.getDevicePtr();
    const std::set<unsigned short> logicalDrives = ControllerFeatures::logicalDriveNumbers(self);
    BMICDevice& bmic = device;

    // The command object must outlive the interpretation below, which works on the reply bytes it
    // holds.
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    const NodePtr identified = DiagnosticTree::readStructure(identify, bmic, "IDENTIFY_CONTROLLER", root);
    // If the identify command leaves no structure, the facts keep their defaults (board 0, no SAS)
    // and the report still goes on.
    ControllerReport::IdentifyFacts facts;
    if (identified.get() != nullptr)
        facts = ControllerReport::interpretIdentifyController(identified, DiagnosticTree::replyBytes(identify),
                                                              identify.result().size(), bmic, self);

    // This test stands apart from the local one: a remote controller gets its redundancy
    // parameters here and then also takes the non-local branch below.
    if (locatedAt(device, AC::ATTR_VALUE_LOCATION_REMOTE)) GetSenseRedundantParameter(bmic, root);
    const bool local = locatedAt(device, AC::ATTR_VALUE_LOCATION_LOCAL);
    if (local) {
        GetSenseControllerCacheConfigStatus(bmic, root);
        GetSenseControllerParameters(bmic, root);
        GetSenseMaintenance(bmic, root);
        GetSenseMNPStatus(bmic, root);
        GetSenseMNPViolations(bmic, root);
        GetSenseSubsystemInformation(bmic, root);
        GetSenseSurfaceStatus(bmic, root);
        ControllerReport::appendExpansionAbility(bmic, root, logicalDrives);
    } else {
        // The bus type is optional, so its presence is checked before its value is fetched.
        const Common::string busType =
            device.hasAttribute(AC::ATTR_NAME_BUS_TYPE) ? device.getValueFor(AC::ATTR_NAME_BUS_TYPE) : Common::string();
        ControllerReport::appendLoggedInDevices(bmic, root, busType, facts.sasSupported);
    }
    GetVPDPage80(device, root);
    GetVPDPage83(device, root);
    if (local) ControllerReport::appendLocalNvram(bmic, root, facts.boardId);
    return result;
}

}  // namespace Operations
