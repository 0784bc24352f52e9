/*
 * Converts access-entry rows to bytes and back in two wire formats. The newer one has
 * variable-length entries, a 32-byte header followed by 20 bytes for each listed logical drive;
 * the first-generation one has fixed 40-byte descriptors, which a report puts behind an 8-byte
 * header. The parsers give back the complete list or nullopt, so one bad entry rejects the list
 * and no partial result reaches the caller. Writers and parsers share the constants and the
 * transport identifier offsets, so a change to either moves both directions together.
 */
#include "sim/scsi/access_list_layout.h"

#include "sim/scsi/scsi_support.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr uint8_t kGrantAll = 1;
constexpr uint8_t kGrantListed = 0;
constexpr size_t kEntryHeaderLength = 32;
// The length field does not count the four bytes up to and including itself, hence 32 - 4 = 28. An
// entry with two logical drives states 28 + 40 = 68 and takes up 72 bytes.
constexpr uint32_t kEntryLengthWithoutLuns = 28;
constexpr size_t kLunDescriptorLength = 20;
constexpr uint16_t kIdentifierLength = 24;
constexpr uint8_t kTransportIdentifier = 1;
constexpr uint8_t kFibreChannel = 0;
constexpr uint8_t kSas = 6;
constexpr uint8_t kNotTransportIdentifier = 0x80;
constexpr uint8_t kFlatSpaceLun = 0x40;
constexpr uint8_t kAddressMethodMask = 0xC0;
constexpr size_t kFirstHeaderLength = 8;
constexpr size_t kFirstDescriptorLength = 40;
constexpr size_t kFirstIdentifier1 = 32;
constexpr size_t kFirstIdentifier2 = 24;

// Position of the 8-byte name, counted from the start of the entry rather than of the transport
// identifier at byte 8. Zero stands for a protocol with no known position: the writer then leaves
// the field zeroed and the parser rejects the entry.
size_t transportIdentifierOffset(uint8_t protocol) {
    return protocol == kFibreChannel ? 16 : protocol == kSas ? 12 : 0;
}

// The first-generation descriptor carries the same constant bytes in a report as in a write.
void putFirstDescriptor(const AccessEntryRow& entry, uint8_t* d) {
    d[1] = 0x26;
    d[2] = entry.accessFlag & 1;
    d[10] = 0x01;
    d[11] = 0x1C;
    d[12] = 0x03;
    // The halves trade places on the wire: identifier bytes 8-15 go to offset 24 and bytes 0-7 to
    // offset 32. parseFirstGenerationEntries swaps them back.
    std::copy_n(entry.identifier.begin() + 8, 8, d + kFirstIdentifier2);
    std::copy_n(entry.identifier.begin(), 8, d + kFirstIdentifier1);
}

}  // namespace

void putAccessEntry(const AccessEntryRow& entry, std::vector<uint8_t>& out) {
    // A grant-all entry is written without descriptors even if its row lists drives, because the
    // parser refuses that combination.
    const size_t luns = entry.grantAll ? 0 : entry.logicalDrives.size();
    std::vector<uint8_t> e(kEntryHeaderLength + luns * kLunDescriptorLength, 0);
    e[0] = entry.grantAll ? kGrantAll : kGrantListed;
    putBigEndian(&e[2], 2, kEntryLengthWithoutLuns + luns * kLunDescriptorLength);
    e[5] = entry.identifierType;
    putBigEndian(&e[6], 2, kIdentifierLength);
    if (entry.identifierType == kTransportIdentifier) {
        e[8] = entry.protocol & 0x0F;
        if (size_t at = transportIdentifierOffset(entry.protocol)) std::copy_n(entry.identifier.begin(), 8, &e[at]);
    } else {
        // The whole identifier must fit in the 24 bytes between offset 8 and the first LUN
        // descriptor.
        std::copy(entry.identifier.begin(), entry.identifier.end(), &e[8]);
    }
    for (size_t i = 0; i < luns; ++i) {
        uint8_t* lun = &e[kEntryHeaderLength + i * kLunDescriptorLength];
        // Flat-space addressing puts 01 in the top two bits and the drive number in the other 14.
        // Drive 300 (0x012C) becomes 0x41 0x2C. The address is written twice in each descriptor;
        // the parser reads the copy at bytes 4 and 5.
        lun[4] = lun[12] = static_cast<uint8_t>(kFlatSpaceLun | ((entry.logicalDrives[i] >> 8) & 0x3F));
        lun[5] = lun[13] = static_cast<uint8_t>(entry.logicalDrives[i]);
    }
    out.insert(out.end(), e.begin(), e.end());
}

std::optional<std::vector<AccessEntryRow>> parseAccessEntries(const std::vector<uint8_t>& list, size_t from,
                                                              uint16_t mostLogicalDrives) {
    std::vector<AccessEntryRow> entries;
    size_t at = from;
    while (at < list.size()) {
        // A full header must be present before any of its fields is read, so a few stray bytes at
        // the end reject the list.
        if (at + kEntryHeaderLength > list.size()) return std::nullopt;
        const uint8_t* e = &list[at];
        const uint32_t length = readBigEndian(&e[2], 2);
        // The minimum is tested before the subtraction, which is unsigned and would wrap for a
        // shorter length. A length of 48 means one descriptor; 50 leaves a remainder of 2 and is
        // refused.
        if (e[0] > kGrantAll || length < kEntryLengthWithoutLuns ||
            (length - kEntryLengthWithoutLuns) % kLunDescriptorLength != 0 || at + 4 + length > list.size() ||
            readBigEndian(&e[6], 2) != kIdentifierLength)
            return std::nullopt;
        const size_t luns = (length - kEntryLengthWithoutLuns) / kLunDescriptorLength;
        AccessEntryRow entry;
        entry.grantAll = e[0] == kGrantAll;
        if (entry.grantAll && luns != 0) return std::nullopt;
        entry.identifierType = e[5];
        if (entry.identifierType == kTransportIdentifier) {
            entry.protocol = e[8] & 0x0F;
            const size_t offset = transportIdentifierOffset(entry.protocol);
            if (!offset) return std::nullopt;
            std::copy_n(e + offset, 8, entry.identifier.begin());
        } else {
            if (!(e[4] & kNotTransportIdentifier)) return std::nullopt;
            std::copy_n(e + 8, entry.identifier.size(), entry.identifier.begin());
        }
        for (size_t i = 0; i < luns; ++i) {
            const uint8_t* lun = e + kEntryHeaderLength + i * kLunDescriptorLength;
            if ((lun[4] & kAddressMethodMask) != kFlatSpaceLun) return std::nullopt;
            const auto number = static_cast<uint16_t>((lun[4] & 0x3F) << 8 | lun[5]);
            if (number >= mostLogicalDrives) return std::nullopt;
            entry.logicalDrives.push_back(number);
        }
        // std::unique drops only neighbouring duplicates, so the sort has to come first: 5, 2, 5
        // becomes 2, 5.
        std::sort(entry.logicalDrives.begin(), entry.logicalDrives.end());
        entry.logicalDrives.erase(std::unique(entry.logicalDrives.begin(), entry.logicalDrives.end()),
                                  entry.logicalDrives.end());
        entries.push_back(entry);
        at += 4 + length;
    }
    return entries;
}

void putFirstGenerationList(bool enabled, const std::vector<AccessEntryRow>& entries, std::vector<uint8_t>& reply) {
    reply.assign(kFirstHeaderLength + entries.size() * kFirstDescriptorLength, 0);
    reply[1] = enabled ? 1 : 0;
    putBigEndian(&reply[2], 2, entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        putFirstDescriptor(entries[i], &reply[kFirstHeaderLength + i * kFirstDescriptorLength]);
}

std::optional<std::vector<AccessEntryRow>> parseFirstGenerationEntries(const std::vector<uint8_t>& list, size_t from) {
    // Testing the size first keeps the subtraction from wrapping. A list that ends exactly at
    // `from` is valid and gives an empty vector, not nullopt.
    if (list.size() < from || (list.size() - from) % kFirstDescriptorLength != 0) return std::nullopt;
    const size_t count = (list.size() - from) / kFirstDescriptorLength;
    if (count > kFirstGenerationMostEntries) return std::nullopt;
    std::vector<AccessEntryRow> entries;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* d = &list[from + i * kFirstDescriptorLength];
        AccessEntryRow entry;
        std::copy_n(d + kFirstIdentifier1, 8, entry.identifier.begin());
        std::copy_n(d + kFirstIdentifier2, 8, entry.identifier.begin() + 8);
        entry.accessFlag = d[2] & 1;
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace Sim
