// Host modes and per-host attributes of an external storage system.
#pragma once

#include "commands/scsicommand.h"
#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "common/ctlstring.h"

#include <cstdint>

// One host port's attributes as the storage system keeps them.
struct HOST_MODE_ATTRIBUTE {
    uint8_t bHostModeNumber;
    uint8_t bHostStatus;  // reported only
    uint8_t bWWPN[8];
    char bHostAlias[16];   // not terminated
    uint32_t dwLUNOffset;  // reported only, as received
    uint8_t bControlFlag;  // bit 0 marks the entry in a write
};

typedef Common::map<unsigned char, Common::string, Common::DefaultAllocator> HostModeTable;
typedef Common::list<HOST_MODE_ATTRIBUTE, Common::DefaultAllocator> HostAttributeList;

class ReportHostModes : public ScsiCommand {
public:
    ReportHostModes(HostModeTable* modes, unsigned int* generation);
    void HostModeKeyIs(const Common::string& key);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    Common::string m_key;
    HostModeTable* m_pModes;
    unsigned int* m_pGeneration;
};

class ReportHostAttributes : public ScsiCommand {
public:
    static constexpr unsigned int MOST_ENTRIES = 127;

    ReportHostAttributes(HostAttributeList* attributes, unsigned int* generation);
    void HostModeKeyIs(const Common::string& key);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    Common::string m_key;
    HostAttributeList* m_pAttributes;
    unsigned int* m_pGeneration;
};

// Writes the list back; a list longer than a report can hold is refused unsent.
class MaintainHostAttributes : public ScsiCommand {
public:
    MaintainHostAttributes(HostAttributeList* attributes, Common::string const& newKey, unsigned int const& generation);
    void HostModeKeyIs(const Common::string& key);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    Common::string m_key;
    Common::string m_newKey;
    HostAttributeList* m_pAttributes;
    uint32_t m_dwGeneration;
};
