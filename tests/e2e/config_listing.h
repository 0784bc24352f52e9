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

// The drive lines of standard drives, a spare among them named last.
inline std::vector<std::string> standardDrives(const std::vector<std::string>& ids, const std::string& spare = "") {
    std::vector<std::string> lines;
    for (const std::string& id : ids) lines.push_back(standardDrive(id));
    if (!spare.empty()) lines.push_back(standardDrive(spare, ", spare"));
    return lines;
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

// The controller's heading line: its name padded to 35 columns and its serial number.
const char kConfigHeading[] = "KDX Weskil 60 in Slot 4              (sn: KDXC30001     )";

inline std::string configListing(const std::vector<std::string>& blocks, const std::string& heading = kConfigHeading) {
    std::string text = "\n" + heading + "\n";
    for (const std::string& block : blocks) text += block;
    return text + "\n";
}

// The listing as the topology is shipped: arrays A and B, seven standard unassigned drives, a
// smaller, a larger and a failed one.
inline std::string seededConfigListing(const std::string& heading = kConfigHeading) {
    const std::vector<std::string> unassigned =
        standardDrives({"1I:1:6", "1I:1:7", "1I:1:8", "1I:1:9", "1I:1:10", "1I:1:11", "1I:1:12"});
    std::vector<std::string> lines = unassigned;
    for (const std::string& line :
         {driveLine("2I:2:1", "146 GB"), driveLine("2I:2:2", "600.1 GB"), driveLine("2I:2:4", "299.9 GB", "Failed")})
        lines.push_back(line);
    return configListing({arrayBlock("A", "372922", {"1 (97.3 GB, RAID 1, OK)"}, standardDrives({"1I:1:1", "1I:1:2"})),
                          arrayBlock("B", "409969", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"},
                                     standardDrives({"1I:1:3", "1I:1:4", "1I:1:5"}, "2I:2:3")),
                          unassignedBlock(lines)},
                         heading);
}

// "ctrl slot=3 show config" on the discovery fixture: two arrays and three unassigned drives in
// box 1.
inline std::string discoverySlot3Config() {
    return configListing({arrayBlock("A", "1137454", {"1 (2.0 GB, RAID 1+0, OK)", "2 (2.0 GB, RAID 5, OK)"},
                                     standardDrives({"1I:1:1", "1I:1:2", "1I:1:3", "1I:1:4"}, "1I:1:13")),
                          arrayBlock("B", "1713350", {"3 (2.0 GB, RAID 50, OK)"},
                                     standardDrives({"1I:1:5", "1I:1:6", "1I:1:7", "1I:1:8", "1I:1:9", "1I:1:10"})),
                          unassignedBlock(standardDrives({"1I:1:11", "1I:1:12", "1I:1:14"}))},
                         "KDX Weskil 60 in Slot 3              (sn: KDXC40001     )");
}

}  // namespace kdxtest
