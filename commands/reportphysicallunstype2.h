// Lists the physical devices behind a controller in the extended 24-byte entry format.
#pragma once

#include "commands/scsicommand.h"
#include "common/ctllist.h"

#include <cstdint>

#pragma pack(push, 1)
struct _REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY {
    uint8_t bLunAddress[8];
    uint8_t bReserved1[8];
    uint8_t bDeviceType;
    uint8_t bReserved2[7];
};
#pragma pack(pop)
static_assert(sizeof(_REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY) == 24, "physical LUN entry is 24 bytes");
static_assert(offsetof(_REPORT_PHYSICAL_LUNS_TYPE_2_ENTRY, bDeviceType) == 16, "device type at byte 16");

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
