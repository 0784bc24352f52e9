// Reads and writes a storage system's access list (first generation).
#pragma once

#include "commands/scsicommand.h"
#include "common/ctllist.h"
#include "common/ctlstring.h"

#include <cstdint>

struct SSP1_ACLENTRY {
    uint8_t bIdentifier1[8];
    uint8_t bIdentifier2[8];
    uint8_t bAccessFlag;  // bit 0
};

typedef Common::list<SSP1_ACLENTRY, Common::DefaultAllocator> SSP1AccessList;

class SSP1ReportACL : public ScsiCommand {
public:
    static constexpr unsigned int MOST_ENTRIES = 64;

    SSP1ReportACL(bool* enabled, SSP1AccessList* entries);
    void SSPKeyIs(const Common::string& key);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    Common::string m_key;
    bool* m_pEnabled;
    SSP1AccessList* m_pEntries;
};

// Writes the list and switches access control on or off; a list the report could not hold is refused unsent.
class SSP1ManageACL : public ScsiCommand {
public:
    SSP1ManageACL(bool const& enable, SSP1AccessList* entries, Common::string const& newKey);
    void SSPKeyIs(const Common::string& key);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    bool m_bEnable;
    Common::string m_key;
    Common::string m_newKey;
    SSP1AccessList* m_pEntries;
};
