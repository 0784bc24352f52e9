// Lists the physical devices behind a controller in the extended 24-byte entry format.
#pragma once

#include "commands/scsicommand.h"
#include "commands/structures/scsi_data_structures.h"
#include "common/ctllist.h"

#include <cstdint>

class ReportPhysicalLunsType2 : public ScsiCommand {
public:
    typedef Common::list<_REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY, Common::DefaultAllocator> EntryList;

    static constexpr uint8_t DEVICE_TYPE_EXPANDER = 5;
    static constexpr uint8_t DEVICE_TYPE_ENCLOSURE_PROCESSOR = 6;

    ReportPhysicalLunsType2();

    // Entries of every successful run, in the order received.
    EntryList::const_iterator begin() const;
    EntryList::const_iterator end() const;

protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override;

private:
    EntryList m_entries;
};
