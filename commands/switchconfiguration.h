// Reads and writes the switch configuration page through READ BUFFER and WRITE BUFFER.
#pragma once

#include "commands/structures/enclosure_page_structures.h"
#include "commands/scsicommand.h"

class ReadSwitchConfiguration : public ScsiCommand {
public:
    explicit ReadSwitchConfiguration(SWITCH_CONFIGURATION_PAGE& page);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    SWITCH_CONFIGURATION_PAGE* m_pPage;
};

// After the write the switch restarts; the command waits until it answers again.
class WriteSwitchConfiguration : public ScsiCommand {
public:
    explicit WriteSwitchConfiguration(SWITCH_CONFIGURATION_PAGE const& page);

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    SWITCH_CONFIGURATION_PAGE m_page;
};
