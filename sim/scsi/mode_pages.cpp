/*
 * Answers MODE SENSE(10) and applies MODE SELECT(6) from page layouts built afresh for each
 * request. Both answers first ask modesOf which header byte, block descriptor and pages the target
 * has, and refuse the command when it has none. A page's current bytes are its row in the
 * mode_pages table, or the layout's defaults when no row exists. MODE SELECT compares each page
 * sent with those current bytes and stores the pages only after the whole list has passed, so the
 * table is the one state that later senses and tapeBootRecoveryOn share.
 */
#include "sim/scsi/mode_pages.h"

#include "sim/scsi/scsi_support.h"

#include <algorithm>
#include <optional>

namespace Sim {

namespace {

constexpr uint8_t kCachingPage = 0x08;
constexpr uint8_t kControlPage = 0x0A;
constexpr uint8_t kBootRecoveryPage = 0x3E;
constexpr uint8_t kAllPages = 0x3F;
constexpr uint8_t kPageCodeMask = 0x3F;
constexpr uint8_t kDisableBlockDescriptors = 0x08;
constexpr uint8_t kSavePages = 0x01;
constexpr uint8_t kCurrentValues = 0, kChangeableValues = 1, kDefaultValues = 2;
constexpr size_t kSenseHeaderLength = 8;
constexpr size_t kSelectHeaderLength = 4;
constexpr size_t kBlockDescriptorLength = 8;
constexpr uint32_t kBlockLength = 512;
constexpr uint8_t kWriteCacheEnable = 0x04;
constexpr uint8_t kReadCacheDisable = 0x01;
constexpr uint8_t kBootRecoverySwitch = 0x01;
constexpr uint8_t kTapeBufferedMode = 0x10;

// A page as the device keeps it: its default bytes (page header included) and the bits a
// MODE SELECT may change.
struct PageLayout {
    uint8_t code;
    // Both vectors have the same length and begin with the page code and a length byte that does
    // not count these two bytes. The checks index them together, so a new page must keep them
    // equally long.
    std::vector<uint8_t> defaults;
    std::vector<uint8_t> changeable;
};

// Both cache bits default to zero, which means write cache off and read cache on; they are also
// the only bits that can change (mask 0x04 | 0x01 = 0x05).
PageLayout cachingPage() {
    std::vector<uint8_t> defaults(20, 0), changeable(20, 0);
    defaults[0] = changeable[0] = kCachingPage;
    // The length byte is the page size less its two header bytes, 20 - 2 = 18. MODE SELECT adds
    // the two back to find where the next page starts.
    defaults[1] = changeable[1] = 18;
    changeable[2] = kWriteCacheEnable | kReadCacheDisable;
    return {kCachingPage, defaults, changeable};
}

// Sense data stays in fixed format: the descriptor-format bit is clear and cannot be set.
PageLayout controlPage() {
    std::vector<uint8_t> defaults(12, 0), changeable(12, 0);
    defaults[0] = changeable[0] = kControlPage;
    defaults[1] = changeable[1] = 10;
    return {kControlPage, defaults, changeable};
}

// Four bytes in all, of which only the low bit of byte 2 can be switched.
PageLayout bootRecoveryPage() {
    std::vector<uint8_t> defaults{kBootRecoveryPage, 2, 0, 0};
    std::vector<uint8_t> changeable{kBootRecoveryPage, 2, kBootRecoverySwitch, 0};
    return {kBootRecoveryPage, defaults, changeable};
}

struct DeviceModes {
    uint8_t deviceSpecific = 0;
    // Empty for a controller: MODE SENSE then sends no descriptor and MODE SELECT refuses one.
    std::optional<std::vector<uint8_t>> blockDescriptor;
    std::vector<PageLayout> pages;  // ascending page code
};

// A table name cannot be a bound parameter, so it is joined into the SQL text; pass only fixed
// names, never input. Returns nullopt when the row does not exist.
std::optional<uint64_t> blocksOf(Database& db, const char* table, int64_t row) {
    Statement q(db, (std::string("SELECT blocks FROM ") + table + " WHERE id = ?").c_str());
    q.bind(1, row);
    if (!q.step()) return std::nullopt;
    return static_cast<uint64_t>(q.integer(0));
}

// Block count in bytes 0 to 3 and block length in bytes 5 to 7, where 512 becomes 00 02 00; byte 4
// stays zero.
std::vector<uint8_t> diskBlockDescriptor(uint64_t blocks) {
    std::vector<uint8_t> d(kBlockDescriptorLength, 0);
    // A count too large for four bytes is reported as FFFFFFFF. Without the cap its high bits
    // would be lost, and 0x100000000 blocks would read as zero.
    putBigEndian(&d[0], 4, std::min<uint64_t>(blocks, 0xFFFFFFFFu));
    putBigEndian(&d[5], 3, kBlockLength);
    return d;
}

// Gives nullopt both for a kind of object without mode pages and for a drive whose row is gone;
// the two callers turn either into an invalid operation code.
std::optional<DeviceModes> modesOf(Database& db, const ObjectRef& target) {
    DeviceModes modes;
    switch (target.kind) {
        case ObjectKind::Controller:
            modes.pages = {controlPage()};
            return modes;
        case ObjectKind::LogicalDrive:
        case ObjectKind::PhysicalDrive: {
            auto blocks = blocksOf(db, target.kind == ObjectKind::LogicalDrive ? "logical_drives" : "physical_drives",
                                   target.row);
            if (!blocks) return std::nullopt;
            modes.blockDescriptor = diskBlockDescriptor(*blocks);
            modes.pages = {cachingPage(), controlPage()};
            return modes;
        }
        case ObjectKind::TapeDrive: {
            Statement q(db, "SELECT boot_recovery FROM tape_drives WHERE id = ?");
            q.bind(1, target.row);
            if (!q.step()) return std::nullopt;
            modes.deviceSpecific = kTapeBufferedMode;
            modes.blockDescriptor = std::vector<uint8_t>(kBlockDescriptorLength, 0);  // variable blocks
            modes.pages = {controlPage()};
            // Only a drive that has the boot-recovery mode keeps its page.
            if (q.integer(0) != 0) modes.pages.push_back(bootRecoveryPage());
            return modes;
        }
        default:
            return std::nullopt;
    }
}

// A stored row replaces the defaults as a whole and is not merged with them, so it must hold the
// complete page, header included.
std::vector<uint8_t> currentPage(Database& db, const ObjectRef& target, const PageLayout& layout) {
    Statement q(db, "SELECT bytes FROM mode_pages WHERE object_kind = ? AND object_row = ? AND page = ?");
    q.bind(1, static_cast<int64_t>(target.kind)).bind(2, target.row).bind(3, layout.code);
    return q.step() ? q.blob(0) : layout.defaults;
}

void storePage(Database& db, const ObjectRef& target, uint8_t code, const std::vector<uint8_t>& bytes) {
    Statement(db, "INSERT OR REPLACE INTO mode_pages(object_kind, object_row, page, bytes) VALUES(?,?,?,?)")
        .bind(1, static_cast<int64_t>(target.kind))
        .bind(2, target.row)
        .bind(3, code)
        .bindBlob(4, bytes)
        .run();
}

// The pointer leads into modes.pages and is good only while that DeviceModes lives unchanged.
const PageLayout* findPage(const DeviceModes& modes, uint8_t code) {
    for (const PageLayout& p : modes.pages)
        if (p.code == code) return &p;
    return nullptr;
}

// A page of the parameter list may differ from the current one only in its changeable bits.
bool onlyChangeableBitsDiffer(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& current,
                              const PageLayout& layout) {
    // The top two bits of byte 0 are not part of the page code and are ignored. The caller must
    // have checked that both pages are equally long, as the loop indexes current by the size of
    // sent.
    if ((sent[0] & kPageCodeMask) != layout.code || sent[1] != current[1]) return false;
    // XOR leaves the bits that differ, and the inverted mask keeps those that may not. For caching
    // byte 2 with current 00, sending 04 gives 04 & ~05 = 0 and passes, while sending 02 leaves 02
    // and is refused.
    for (size_t i = 2; i < sent.size(); ++i)
        if ((sent[i] ^ current[i]) & ~layout.changeable[i]) return false;
    return true;
}

}  // namespace

ControlOutcome answerModeSense10(Database& db, const ObjectRef& target, const ScsiCall& call,
                                 std::vector<uint8_t>& reply) {
    reply.clear();
    const uint8_t* cdb = call.cdb;
    if (call.cdbLength != 10 || cdb[3] != 0) return invalidFieldInCdb();
    auto modes = modesOf(db, target);
    if (!modes) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
    // Byte 2 holds the kind of values in its top two bits and the page code in the other six: 0x48
    // asks for the changeable mask (1) of page 08h. The remaining kind, 3, means saved values and
    // gets its own sense code.
    const uint8_t control = cdb[2] >> 6;
    const uint8_t code = cdb[2] & kPageCodeMask;
    if (control != kCurrentValues && control != kChangeableValues && control != kDefaultValues)
        return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscSavingNotSupported);
    if (code != kAllPages && !findPage(*modes, code)) return invalidFieldInCdb();

    reply.assign(kSenseHeaderLength, 0);
    reply[3] = modes->deviceSpecific;
    if (modes->blockDescriptor && !(cdb[1] & kDisableBlockDescriptors)) {
        // The conditional yields a temporary vector in both cases; binding it to a const reference
        // keeps it alive to the end of the block.
        const std::vector<uint8_t>& d =
            control == kChangeableValues ? std::vector<uint8_t>(kBlockDescriptorLength, 0) : *modes->blockDescriptor;
        reply.insert(reply.end(), d.begin(), d.end());
        // Bytes 6 and 7 stay zero when no descriptor is sent, which tells the reader that pages
        // follow the header directly.
        putBigEndian(&reply[6], 2, kBlockDescriptorLength);
    }
    for (const PageLayout& layout : modes->pages) {
        if (code != kAllPages && layout.code != code) continue;
        const std::vector<uint8_t> page = control == kChangeableValues ? layout.changeable
                                          : control == kDefaultValues  ? layout.defaults
                                                                       : currentPage(db, target, layout);
        reply.insert(reply.end(), page.begin(), page.end());
    }
    // The length leaves out its own two bytes and is set before the reply is cut, so a caller with
    // a short buffer still learns the full size. All pages of a disk make 8 + 8 + 20 + 12 = 48
    // bytes, reported as 46.
    putBigEndian(&reply[0], 2, reply.size() - 2);
    return limitedTo(readBigEndian(&cdb[7], 2), {}, reply);
}

ControlOutcome answerModeSelect6(Database& db, const ObjectRef& target, const ScsiCall& call) {
    const uint8_t* cdb = call.cdb;
    if (call.cdbLength != 6 || (cdb[1] & kSavePages) || cdb[2] != 0 || cdb[3] != 0) return invalidFieldInCdb();
    auto modes = modesOf(db, target);
    if (!modes) return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscInvalidOpcode);
    std::vector<uint8_t> list;
    if (!parameterList(call, cdb[4], list)) return parameterListTooShort();
    // A list length of zero is a valid request that changes nothing.
    if (list.empty()) return {};
    if (list.size() < kSelectHeaderLength) return parameterListTooShort();

    size_t at = kSelectHeaderLength;
    const size_t descriptorLength = list[3];
    if (descriptorLength) {
        // The block size cannot be changed: a descriptor must repeat the current one.
        if (!modes->blockDescriptor || descriptorLength != kBlockDescriptorLength) return invalidFieldInParameters();
        if (at + descriptorLength > list.size()) return parameterListTooShort();
        if (!std::equal(list.begin() + at, list.begin() + at + descriptorLength, modes->blockDescriptor->begin()))
            return invalidFieldInParameters();
        at += descriptorLength;
    }
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> accepted;
    while (at < list.size()) {
        // Both header bytes must be present before the length byte is read.
        if (at + 2 > list.size()) return parameterListTooShort();
        const PageLayout* layout = findPage(*modes, list[at] & kPageCodeMask);
        if (!layout) return invalidFieldInParameters();
        const size_t size = size_t(list[at + 1]) + 2;
        if (at + size > list.size()) return parameterListTooShort();
        std::vector<uint8_t> sent(list.begin() + at, list.begin() + at + size);
        // Compared with the stored page, not with one accepted earlier in the same list. If a page
        // comes twice, both are checked against the old bytes and the later one is stored last.
        const std::vector<uint8_t> current = currentPage(db, target, *layout);
        if (sent.size() != current.size() || !onlyChangeableBitsDiffer(sent, current, *layout))
            return invalidFieldInParameters();
        // Drops the two ignored top bits, since MODE SENSE returns the stored bytes as they are.
        sent[0] = layout->code;
        accepted.emplace_back(layout->code, sent);
        at += size;
    }
    // Nothing changes unless the whole list is acceptable.
    for (const auto& page : accepted) storePage(db, target, page.first, page.second);
    return {};
}

// Reads the page without asking modesOf whether the drive has it; with no stored row the defaults
// apply and the answer is false.
bool tapeBootRecoveryOn(Database& db, int64_t tapeRow) {
    const std::vector<uint8_t> page = currentPage(db, {ObjectKind::TapeDrive, tapeRow}, bootRecoveryPage());
    return page.size() > 2 && (page[2] & kBootRecoverySwitch);
}

}  // namespace Sim
