// Selective storage presentation: SSP switched on and off per storage system, the access lists
// of logical drives changed by mask and unmask adapter lists (adapter ids, connection names, or
// the keywords "all" and "none"), and the connection names and host modes of initiators.
#pragma once

#include <string>
#include <vector>

#include "cli/base/cliprinter.h"
#include "cli/commands/performop.h"

// Adapter ids or connection names in order, each held once.
typedef std::vector<std::string> CIdList;

// The text without its trailing blanks (tabs stay).
std::string StripTrailingWS(const std::string& text);

class CSSPOp : public CPerformOp {
public:
    // The mask and unmask adapter lists as the user gave them, empty when not given.
    CSSPOp(const std::string& mask, const std::string& unmask, std::ostream* out);

    // Changes the access list of a logical drive that may take the change; never leaves an
    // operation to the base.
    bool getDeviceOp(DevicePtr device, OperationPtr& operation) override;
    bool validate(const DevicePtr& device);
    bool SSP(const DevicePtr& logicalDrive);
    bool isSSPEnabled(const DevicePtr& device);
    void EnableSSP(const DevicePtr& device, bool enable);

    // The adapter ids of the initiators under the device's parent (those bearing the name).
    CIdList adapterIDList(const DevicePtr& device);
    CIdList adapterIDList(const DevicePtr& device, const std::string& connectionName);
    // The connection names of the initiators under the device itself.
    CIdList connectionNameList(const DevicePtr& device);
    // False, with a warning unless quiet, when "all" or "none" in the adapter list is a
    // connection name and so no keyword.
    bool isKeywordUsable(const std::string& adapters, const DevicePtr& device, bool quiet);
    // The stored adapter ids that the mask (or unmask) adapter list selects.
    CIdList selectedAdapterIDList(const DevicePtr& storageSystem, bool mask);
    // Replaces the connection names in the list by the adapter ids of their initiators.
    void convertNaming(const DevicePtr& device, CIdList& list);
    // The adapter id as the device stores it (trailing blanks aside), or empty.
    std::string getPaddedAdapterId(const DevicePtr& device, const std::string& adapterId);

    // Names, renames or (with an empty name) unnames the initiator of the adapter id.
    void SetConnectionName(const DevicePtr& controller, const std::string& adapterId, const std::string& name);
    // Sets the host mode of every initiator the specifier (adapter ids and connection names)
    // names, or lists the modes offered for "?".
    void SetHostModes(const DevicePtr& controller, const std::string& specifier, const std::string& hostMode);
    void SetHostMode(const DevicePtr& controller, const std::string& storedId, const std::string& hostMode);
    // True when the initiator has a host mode other than the default.
    bool hasHostMode(const DevicePtr& controller, const std::string& storedId);

    bool isInvariant() const { return true; }

private:
    CLIPrinter m_printer;
    std::string m_mask;
    std::string m_unmask;
};
