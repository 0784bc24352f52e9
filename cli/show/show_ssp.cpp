// The selective-storage-presentation listing of a storage system: every initiator it knows with
// its identity, connection name, location, status and host mode and, while presentation is on,
// whether each logical drive of the storage system is masked or unmasked for it.
#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/base/climessages.h"
#include "cli/show/showop.h"
#include "cli/model/target_search.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

const char kNoSspInformation[] = "There is no ssp information available for this device.";

std::string displayText(const DevicePtr& device, const char* name) {
    return CLI_HELPERS::textOf(
        Common::GUITranslator::getDisplayValue(name, device->getValueFor(name), Common::string("")));
}

std::string displayOrUnknown(const DevicePtr& device, const char* name) {
    return device->hasAttribute(name) ? displayText(device, name) : std::string(kUnknownValue);
}

bool holdsInitiator(const DevicePtr& device, const std::string& initiatorId) {
    for (const DevicePtr& initiator : TargetSearch::associated(device, ASSOCIATION_INITIATOR_WITH_ACCESS)) {
        if (hasAttributeValue(initiator, ATTR_NAME_INITIATOR_ID, initiatorId)) return true;
    }
    return false;
}

// True when the initiator with exactly this identity is on the logical drive's access list, or
// on the storage system's own, which grants it every logical drive.
bool isUnmasked(const DevicePtr& logicalDrive, const DevicePtr& storageSystem, const std::string& initiatorId) {
    return holdsInitiator(logicalDrive, initiatorId) || holdsInitiator(storageSystem, initiatorId);
}

}  // namespace

void CShowOp::ShowSSP(const DevicePtr& storageSystem) {
    if (!CMFacade::isTargetType(storageSystem, ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
        CError::log(kNoSspInformation, "", 1);
        return;
    }
    const std::vector<DevicePtr> initiators =
        TargetSearch::find(storageSystem, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_INITIATOR}});
    if (initiators.empty()) {
        CError::log(kNoSspInformation, "", 1);
        return;
    }
    m_printer.print_ln(CMFacade::deviceName(storageSystem, 0));
    // A host whose logged-in state, or whether it is a port of this host, was not read is listed
    // with the mark of a value not known.
    static const char* const required[] = {ATTR_NAME_INITIATOR_ID, ATTR_NAME_CONNECTION_NAME};
    for (const DevicePtr& initiator : initiators) {
        bool complete = true;
        for (const char* name : required) complete = complete && initiator->hasAttribute(name);
        if (!complete) {
            CError::log(CliMessage::notSupported, "", 1);
            continue;
        }
        const std::string id = attributeText(initiator, ATTR_NAME_INITIATOR_ID);
        const std::string connectionName = attributeText(initiator, ATTR_NAME_CONNECTION_NAME);
        m_printer.print_ln("");
        m_printer.print_ln("   Adapter ID:        " + id);
        m_printer.print_ln(connectionName.empty() ? "      connectionname: Unknown"
                                                  : "      connectionname: " + connectionName);
        m_printer.print_ln("      Location:       " + displayOrUnknown(initiator, ATTR_NAME_LOCATION));
        m_printer.print_ln("      Status:         " + displayOrUnknown(initiator, ATTR_NAME_STATUS));
        if (initiator->hasAttribute(ATTR_NAME_HOST_MODE))
            m_printer.print_ln("      Host Mode:      " + attributeText(initiator, ATTR_NAME_HOST_MODE));

        const std::vector<DevicePtr> logicalDrives =
            TargetSearch::find(storageSystem, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_LOGICAL_DRIVE}});
        if (!hasAttributeValue(CMFacade::storagesystem(storageSystem), ATTR_NAME_SSP_STATE,
                               ATTR_VALUE_SSP_STATE_ENABLED))
            continue;
        for (const DevicePtr& logicalDrive : logicalDrives) {
            m_printer.print_ln("      " + CMFacade::deviceName(logicalDrive, 0) +
                               (isUnmasked(logicalDrive, storageSystem, id) ? " is unmasked" : " is masked"));
        }
    }
}
