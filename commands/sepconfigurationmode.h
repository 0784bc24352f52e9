// Reads and sets an enclosure processor's configuration mode.
#pragma once

#include "commands/structures/enclosure_page_structures.h"
#include "commands/scsicommand.h"

// The modes a processor can be in, numbered from 0.
constexpr unsigned int SEP_CONFIGURATION_MODES = 8;

class ReadSEPConfigurationMode : public ScsiCommand {
public:
    explicit ReadSEPConfigurationMode(_SEP_CONFIGURATION_MODE_BUFFER& buffer);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    _SEP_CONFIGURATION_MODE_BUFFER* m_pBuffer;
};

class WriteSEPConfigurationMode : public ScsiCommand {
public:
    explicit WriteSEPConfigurationMode(unsigned char const& mode);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    uint8_t m_bMode;
};
