// The "ctrl slot=4 show config" listing of the simulator's "config" controller, built from its
// arrays and drives: what a configuration change should leave for the next run to show.
#pragma once

#include <string>
#include <vector>

namespace kdxtest {

// A SAS drive line; the id "1I:1:6" is port 1I, box 1, bay 6. The note follows the status
// (", spare", say).
inline std::string driveLine(const std::string& id, const std::string& size, const std::string& status = "OK",
                             const std::string& note = "") {
    const std::string::size_type first = id.find(':');
    const std::string::size_type second = id.find(':', first + 1);
    return "      physicaldrive " + id + " (port " + id.substr(0, first) + ":box " +
           id.substr(first + 1, second - first - 1) + ":bay " + id.substr(second + 1) + ", SAS, " + size + ", " +
           status + note + ")\n";
}

// A 585,871,964-block drive: 299.9 GB of 10^9 bytes.
inline std::string standardDrive(const std::string& id, const std::string& note = "") {
    return driveLine(id, "299.9 GB", "OK", note);
}

// An array with its logical-drive lines ("1 (97.3 GB, RAID 1, OK)") and drive lines; the unused
// space in MB of 2^20 bytes.
inline std::string arrayBlock(const std::string& letter, const std::string& unusedMegabytes,
                              const std::vector<std::string>& logicalDrives, const std::vector<std::string>& drives) {
    std::string text = "\n   array " + letter + " (SAS, Unused Space: " + unusedMegabytes + " MB)\n\n";
    for (const std::string& line : logicalDrives) text += "      logicaldrive " + line + "\n";
    text += "\n";
    for (const std::string& line : drives) text += line;
    return text;
}

inline std::string unassignedBlock(const std::vector<std::string>& drives) {
    std::string text = "\n   unassigned\n\n";
    for (const std::string& line : drives) text += line;
    return text;
}

inline std::string configListing(const std::vector<std::string>& blocks) {
    std::string text = "\nKDX Weskil 60 in Slot 4              (sn: KDXC30001     )\n";
    for (const std::string& block : blocks) text += block;
    return text + "\n";
}

}  // namespace kdxtest
