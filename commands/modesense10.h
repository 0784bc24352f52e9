// MODE SENSE(10) of the current values of all pages, split into the header and the pages.
#pragma once

#include "commands/scsicommand.h"
#include "common/ctlmap.h"
#include "common/ctlstring.h"

class ModeSense10 : public ScsiCommand {
public:
    typedef Common::map<unsigned char, Common::string> Pages;
    typedef Pages::const_iterator const_iterator;

    ModeSense10();

    // The mode parameter header with the block descriptors of the last run.
    Common::string header() const;
    // (page code, page bytes with their two-byte page header) in ascending page code.
    const_iterator begin() const;
    const_iterator end() const;

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    Common::string m_header;
    Pages m_pages;
};
