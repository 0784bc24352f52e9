// The display order of the shell's device listings: one sort key per device (controller, array,
// own name, numbers zero-filled), and the process-wide lists that let a spare drive shared by
// several arrays be listed once under each of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/model/cmfacade.h"

class CLI_SORT {
public:
    // The names of the controllers met so far by a run of keys over a tree that does not change.
    typedef std::vector<std::pair<const Core::Device*, std::string>> ControllerNames;

    // The key whose byte order is the display order; computing it records a spare drive's
    // array, so successive keys of a shared spare name successive arrays. With `names`, each
    // controller's name is made once for all keys that share it.
    static std::string genDeviceNameString(const DevicePtr& device, ControllerNames* names = nullptr);
    // The array under which this occurrence of a spare drive is listed, or the device itself.
    static DevicePtr GetSparesArray(const DevicePtr& device, bool reset);
    // The array under which a listing prints this occurrence of a spare drive: the array among
    // whose lines it stands (`arrayNumber`, the array headed last) where the spare serves it and
    // has not been listed under it yet, otherwise as GetSparesArray hands the arrays out.
    static DevicePtr SparesArrayUnder(const DevicePtr& device, const std::string& arrayNumber);
    // Records that the drive is listed (or known to be shared) under the array.
    static void UpdateSparesList(const DevicePtr& drive, const DevicePtr& array);
    static void ClearSparesList();
    static bool SparesListsEmpty();

    class DevicesPred {
    public:
        enum EnComparison { ASCENDING = 0, DESCENDING = 1 };
        explicit DevicesPred(EnComparison mode) : m_mode(mode) {}
        bool operator()(const std::string& first, const std::string& second) const;
        bool operator()(DevicePtr first, DevicePtr second) const;

    private:
        EnComparison m_mode;
    };

private:
    static std::vector<std::string> stringListSpares;
    static std::vector<std::string> MasterListSpares;
};
