// Reads, writes and switches off a storage system's access list (second generation).
#pragma once

#include "commands/scsicommand.h"
#include "common/ctllist.h"
#include "common/ctlstring.h"

#include <cstdint>

// One initiator's entry: who it is, and which logical drives it may see.
struct SSP2_ACLENTRY {
    uint8_t bIdentifierType;      // 1: a transport identifier
    uint8_t bProtocolIdentifier;  // 0 Fibre Channel, 6 SAS; for a transport identifier
    uint8_t initiatorID[16];      // a transport identifier uses the first 8 bytes
    Common::list<uint16_t, Common::DefaultAllocator> wLogicalDriveList;
    bool isGrantAll;
    bool isUpdated;  // the caller's mark; never sent

    SSP2_ACLENTRY();
};

typedef Common::list<SSP2_ACLENTRY, Common::DefaultAllocator> SSP2AccessList;

class SSP2ReportACL : public ScsiCommand {
public:
    static constexpr unsigned int MOST_ENTRIES = 91;

    SSP2ReportACL(SSP2AccessList* entries, unsigned int* generation);
    void SSPKeyIs(const Common::string& key);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    Common::string m_key;
    SSP2AccessList* m_pEntries;
    unsigned int* m_pGeneration;
};

class SSP2DisableACL : public ScsiCommand {
public:
    SSP2DisableACL();
    void SSPKeyIs(const Common::string& key);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    Common::string m_key;
};

class SSP2ManageACL : public ScsiCommand {
public:
    SSP2ManageACL(SSP2AccessList* entries, Common::string const& newKey, unsigned int const& generation);
    void SSPKeyIs(const Common::string& key);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    Common::string m_key;
    Common::string m_newKey;
    uint32_t m_dwGeneration;
    SSP2AccessList* m_pEntries;
};
