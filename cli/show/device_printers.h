// The printers the show command and the firmware check apply to one device at a time: the show
// listing in its forms.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/model/cmfacade.h"

struct CShowFlags {
    bool m_detail = false;
    // The selective-storage-presentation listing of a controller.
    bool m_ssp = false;
    // The configuration listing, with array titles.
    bool m_config = false;
    // The array a physical-drive listing was named inside (empty otherwise).
    std::string m_arrayWord;
};

// Prints the device in the form the flags select; a device it cannot show is reported by it.
void showDevice(const DevicePtr& device, const CShowFlags& flags, std::ostream& out);
// Prints the devices in turn as one pass: a heading printed for one device is not repeated for
// the next one under it.
void showDevices(const std::vector<DevicePtr>& devices, const CShowFlags& flags, std::ostream& out);
