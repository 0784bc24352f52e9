/*
 * Translates between RAID level names and the numbers a controller's configuration stores, and
 * works out how much of a drive set is left for data. raidLayoutFor starts from a level name and
 * throws when the drives do not suit it; capacityDrivesFor starts from the stored numbers and
 * answers std::nullopt instead. Both apply the same drive minimums, so a change to one belongs in
 * the other as well. stripeFit is plain arithmetic and shares nothing with them.
 */
#include "sim/base/raid_layout.h"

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
        // The test for two groups comes first and keeps the remainder and the division from
        // running with zero groups.
        require(groups >= 2 && drives % groups == 0 && drives / groups >= perGroup, level,
                "needs at least two equal parity groups of enough drives");
        layout.faultTolerance = level == "50" ? 3 : 5;
        layout.distribution = kParityGroupDistribution;
        layout.parityGroups = static_cast<uint8_t>(groups);
        // RAID 60 over 12 drives in 2 groups has 6 drives a group, consumes 2 * 2 = 4 and leaves 8
        // for data.
        layout.consumedDrives = static_cast<uint16_t>(level == "50" ? groups : 2 * groups);
    } else {
        throw std::invalid_argument("unknown RAID level " + level);
    }
    if (layout.distribution != kParityGroupDistribution) layout.distribution = kSingleGroupDistribution;
    return layout;
}

std::optional<unsigned> capacityDrivesFor(uint16_t faultTolerance, uint8_t distribution, uint8_t groups, unsigned n) {
    // Any distribution but the parity-group one counts as ungrouped, and groups is then ignored.
    const bool grouped = distribution == kParityGroupDistribution;
    switch (faultTolerance) {
        case 0:  // striping
            if (n >= 1) return n;
            break;
        case 1:  // parity on one drive
            if (n > 2) return n - 1;
            break;
        case 2:  // mirroring: one pair, or striped pairs
            if (n == 2 || (n >= 4 && n % 2 == 0)) return n / 2;
            break;
        case 3:  // distributed parity, alone or in parity groups
            if (!grouped && n > 2) return n - 1;
            // Nine drives in 3 groups keep 9 - 3 = 6 drives' worth, one drive lost per group.
            if (grouped && groups >= 2 && n % groups == 0 && n / groups > 2) return n - groups;
            break;
        case 5:  // double parity, alone or in parity groups
            if (!grouped && n > 3) return n - 2;
            if (grouped && groups >= 2 && n % groups == 0 && n / groups > 3) return n - 2u * groups;
            break;
        default:  // mirrored parity (mode 4) is not among the levels these controllers offer
            break;
    }
    return std::nullopt;
}

uint64_t stripeFit(uint64_t blocks, uint64_t stripe, uint64_t capacityDrives) {
    const uint64_t row = stripe * capacityDrives;
    // With stripes of 128 over 3 drives, 1000 blocks make 7 full stripes, not a multiple of 3, so
    // each drive gives 128 * (2 + 1) = 384. 800 blocks make 6, which come out even, so each gives
    // 128 * 2 + 32 = 288.
    if ((blocks / stripe) % capacityDrives != 0) return stripe * (blocks / row + 1);
    return stripe * (blocks / row) + blocks % stripe;
}

}  // namespace Sim
