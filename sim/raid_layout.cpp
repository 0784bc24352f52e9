/*
 * Maps a RAID level with its drive and group counts to a layout: a fault tolerance value, the
 * number of drives' worth of space given to redundancy, and the distribution. A combination that
 * does not fit the level, or an unknown level, throws std::invalid_argument, so a caller never
 * receives a partly filled layout.
 */
#include "sim/raid_layout.h"

#include <stdexcept>

namespace Sim {

namespace {

constexpr uint8_t kSingleGroupDistribution = 2;
constexpr uint8_t kParityGroupDistribution = 7;

void require(bool condition, const std::string& level, const char* what) {
    if (!condition) throw std::invalid_argument("RAID " + level + ": " + what);
}

}  // namespace

RaidLayout raidLayoutFor(const std::string& level, unsigned drives, unsigned groups) {
    RaidLayout layout;
    if (level == "0") {
        require(drives >= 1, level, "needs a drive");
    } else if (level == "1") {
        require(drives == 2, level, "needs two drives");
        layout.faultTolerance = 2;
        layout.consumedDrives = 1;
    } else if (level == "1+0" || level == "10") {
        require(drives >= 4 && drives % 2 == 0, level, "needs an even number of at least four drives");
        layout.faultTolerance = 2;
        // Half the drives hold copies: six drives consume three.
        layout.consumedDrives = static_cast<uint16_t>(drives / 2);
    } else if (level == "4") {
        require(drives >= 3, level, "needs three drives");
        layout.faultTolerance = 1;
        layout.consumedDrives = 1;
    } else if (level == "5") {
        require(drives >= 3, level, "needs three drives");
        layout.faultTolerance = 3;
        layout.consumedDrives = 1;
    } else if (level == "6") {
        require(drives >= 4, level, "needs four drives");
        layout.faultTolerance = 5;
        layout.consumedDrives = 2;
    } else if (level == "50" || level == "60") {
        unsigned perGroup = level == "50" ? 3 : 4;
        // The test for two groups comes first and stops the chain, so zero groups never reach the
        // division.
        require(groups >= 2 && drives % groups == 0 && drives / groups >= perGroup, level,
                "needs at least two equal parity groups of enough drives");
        layout.faultTolerance = level == "50" ? 3 : 5;
        layout.distribution = kParityGroupDistribution;
        layout.parityGroups = static_cast<uint8_t>(groups);
        // One drive per group for level 50, two for level 60: twelve drives in two groups consume
        // 2 or 4.
        layout.consumedDrives = static_cast<uint16_t>(level == "50" ? groups : 2 * groups);
    } else {
        throw std::invalid_argument("unknown RAID level " + level);
    }
    // Every level but 50 and 60 ends up here, with the groups argument ignored.
    if (layout.distribution != kParityGroupDistribution) layout.distribution = kSingleGroupDistribution;
    return layout;
}

}  // namespace Sim
