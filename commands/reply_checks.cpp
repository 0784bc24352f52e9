#include "commands/reply_checks.h"

#include <cstddef>
#include <cstring>

#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"
#include "commands/structures/initiator_connection_structures.h"
#include "commands/structures/layout_limits.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"

namespace ReplyChecks {

namespace {

using ControllerStructures::MemberLayout;
using ControllerStructures::StructureLayout;

constexpr unsigned char kMark[MARK_LENGTH] = {0xA5, 0x5A, 0xC3, 0x3C, 0x96, 0x69, 0x0F, 0xF0};
// The drives the big map of the logical-drive record names: a bit each.
constexpr std::uint64_t kBigMapDrives = sizeof(_LOGICAL_DRIVE_CONFIG::pbBigDriveAssignmentMap) * 8;
// The configured-logical-drive byte of the controller identity that sends to the 16-bit count.
constexpr std::uint64_t kCountInWord = 0xFF;

std::uint32_t markLength(std::uint32_t length) { return length < MARK_LENGTH ? length : MARK_LENGTH; }

unsigned char markByte(std::uint32_t index, bool inverse) {
    return static_cast<unsigned char>(inverse ? ~kMark[index] : kMark[index]);
}

// The bytes at the end of the first `length` that still hold the mark as it was put there: all of
// them for a reply that stopped before the mark, the end of it for one cut inside it.
std::uint32_t markBytesLeft(const void* buffer, std::uint32_t length, bool inverse) {
    if (!buffer) return 0;
    const std::uint32_t marked = markLength(length);
    const unsigned char* tail = static_cast<const unsigned char*>(buffer) + length - marked;
    std::uint32_t left = 0;
    while (left < marked && tail[marked - 1 - left] == markByte(marked - 1 - left, inverse)) ++left;
    return left;
}

const MemberLayout* memberIfAny(const StructureLayout& layout, const char* name) {
    for (const MemberLayout& member : layout)
        if (std::strcmp(member.name, name) == 0) return &member;
    return nullptr;
}

struct Reply {
    const void* buffer;
    std::uint32_t length;
    std::uint64_t at(std::size_t offset, std::uint32_t width) const {
        return numberAt(buffer, length, static_cast<std::uint32_t>(offset), width);
    }
};

// The split of the cache between reading and writing is a share of one whole.
bool cacheSharesAddUp(const Reply& reply) {
    return reply.at(offsetof(_CACHE_CONFIG_STATUS, bPercentReadCache), 1) +
                   reply.at(offsetof(_CACHE_CONFIG_STATUS, bPercentWriteCache), 1) <=
               100 &&
           reply.at(offsetof(_CACHE_CONFIG_STATUS, bDefaultPercentReadCache), 1) +
                   reply.at(offsetof(_CACHE_CONFIG_STATUS, bDefaultPercentWriteCache), 1) <=
               100;
}

// A controller configures no more logical drives than it supports.
bool configuredWithinMaximum(const Reply& reply) {
    const std::uint64_t maximum = reply.at(offsetof(_IDENTIFY_CONTROLLER, wMaximumLogicalDevicesSupported), 2);
    std::uint64_t configured = reply.at(offsetof(_IDENTIFY_CONTROLLER, bConfiguredLogicalDrives), 1);
    if (configured == kCountInWord) configured = reply.at(offsetof(_IDENTIFY_CONTROLLER, wExtendedLogicalUnitCount), 2);
    return maximum == 0 || configured <= maximum;
}

// A logical drive is assigned no more drives than its maps can name.
bool assignedWithinMap(const Reply& reply) {
    const bool extended = reply.at(offsetof(_LOGICAL_DRIVE_CONFIG, wOffsetToExtendedDriveAssignmentMap), 2) != 0;
    const std::uint64_t capacity =
        extended ? reply.at(offsetof(_LOGICAL_DRIVE_CONFIG, wMaximumPhysicalDevicesSupported), 2) : kBigMapDrives;
    return reply.at(offsetof(_LOGICAL_DRIVE_CONFIG, wAssignedDrives), 2) <= capacity;
}

// Characters as a drive reports its model, serial number, firmware and port: printable, or none.
bool holdsText(const Reply& reply, std::size_t offset, std::size_t size) {
    if (!reply.buffer || offset > reply.length) return true;
    const std::size_t held = reply.length - offset < size ? reply.length - offset : size;
    return textOrZeros(static_cast<const unsigned char*>(reply.buffer) + offset, held);
}

bool driveIdentityIsText(const Reply& reply) {
    return holdsText(reply, offsetof(_PHYSICAL_DRIVE_STATUS, sDriveModel),
                     sizeof(_PHYSICAL_DRIVE_STATUS::sDriveModel)) &&
           holdsText(reply, offsetof(_PHYSICAL_DRIVE_STATUS, sDriveSerialNumber),
                     sizeof(_PHYSICAL_DRIVE_STATUS::sDriveSerialNumber)) &&
           holdsText(reply, offsetof(_PHYSICAL_DRIVE_STATUS, sDriveFirmwareRevision),
                     sizeof(_PHYSICAL_DRIVE_STATUS::sDriveFirmwareRevision)) &&
           holdsText(reply, offsetof(_PHYSICAL_DRIVE_STATUS, sPhysicalPort),
                     sizeof(_PHYSICAL_DRIVE_STATUS::sPhysicalPort));
}

// The rows a connection-name table counts, as far as it holds them, are each named in characters.
bool connectionNamesAreText(const Reply& reply) {
    constexpr std::size_t kMostRows =
        sizeof(_CONNECTION_NAME_INTIATORID_ENTRIES::connectionNameWWNPair) / sizeof(_CONNECTION_NAME_INITIATORID_PAIR);
    const std::uint64_t counted = reply.at(offsetof(_CONNECTION_NAME_INTIATORID_ENTRIES, wNumberEntries), 2);
    const std::size_t rows = counted < kMostRows ? static_cast<std::size_t>(counted) : kMostRows;
    for (std::size_t i = 0; i < rows; ++i)
        if (!holdsText(reply,
                       offsetof(_CONNECTION_NAME_INTIATORID_ENTRIES, connectionNameWWNPair) +
                           i * sizeof(_CONNECTION_NAME_INITIATORID_PAIR) +
                           offsetof(_CONNECTION_NAME_INITIATORID_PAIR, bConnectionName),
                       sizeof(_CONNECTION_NAME_INITIATORID_PAIR::bConnectionName)))
            return false;
    return true;
}

// A logical drive's label as this program writes it: 7-bit characters, NUL-padded.
bool labelIsText(const Reply& reply) {
    for (std::size_t i = 0; i < sizeof(_IDENTIFY_LOGICAL_DRIVE::sVolumeLabel); ++i)
        if (reply.at(offsetof(_IDENTIFY_LOGICAL_DRIVE, sVolumeLabel) + i, 1) > 0x7F) return false;
    return true;
}

// A name the controller keeps ends at its field's first NUL: the characters before it are text,
// and the bytes after it are no part of the name.
bool nameHoldsText(const Reply& reply, std::size_t offset, std::size_t size) {
    if (!reply.buffer || offset > reply.length) return true;
    const std::size_t held = reply.length - offset < size ? reply.length - offset : size;
    const unsigned char* name = static_cast<const unsigned char*>(reply.buffer) + offset;
    const void* end = std::memchr(name, 0, held);
    return textOrZeros(name, end ? static_cast<const unsigned char*>(end) - name : held);
}

// The names a controller keeps in its parameters are text, as its chassis name is written.
bool parameterNamesAreText(const Reply& reply) {
    return nameHoldsText(reply, offsetof(_CONTROLLER_PARAMETERS, sSoftwareName),
                         sizeof(_CONTROLLER_PARAMETERS::sSoftwareName)) &&
           nameHoldsText(reply, offsetof(_CONTROLLER_PARAMETERS, sHardwareName),
                         sizeof(_CONTROLLER_PARAMETERS::sHardwareName));
}

// The serial numbers and product a controller reports of itself and its box are text.
bool subsystemNamesAreText(const Reply& reply) {
    return holdsText(reply, offsetof(_SUBSYSTEM_PARAMETERS, sChassisSerialNumber),
                     sizeof(_SUBSYSTEM_PARAMETERS::sChassisSerialNumber)) &&
           holdsText(reply, offsetof(_SUBSYSTEM_PARAMETERS, sControllerSerialNumber),
                     sizeof(_SUBSYSTEM_PARAMETERS::sControllerSerialNumber)) &&
           holdsText(reply, offsetof(_SUBSYSTEM_PARAMETERS, sCacheSerialNumber),
                     sizeof(_SUBSYSTEM_PARAMETERS::sCacheSerialNumber)) &&
           holdsText(reply, offsetof(_SUBSYSTEM_PARAMETERS, sProductID), sizeof(_SUBSYSTEM_PARAMETERS::sProductID));
}

// The inquiry identity of a box, which names its model: text.
bool boxIdentityIsText(const Reply& reply) {
    constexpr std::size_t kInquiry = offsetof(_EXTERNAL_BOX_PARAMETERS, boxInquiryData);
    return holdsText(reply, kInquiry + offsetof(_BOX_INQUIRY_DATA, sVendorID), sizeof(_BOX_INQUIRY_DATA::sVendorID)) &&
           holdsText(reply, kInquiry + offsetof(_BOX_INQUIRY_DATA, sProductID),
                     sizeof(_BOX_INQUIRY_DATA::sProductID)) &&
           holdsText(reply, kInquiry + offsetof(_BOX_INQUIRY_DATA, sProductRevision),
                     sizeof(_BOX_INQUIRY_DATA::sProductRevision));
}

// The inquiry record holds the answers of three inquiries: it counts no more.
constexpr std::uint64_t kInquiriesHeld = 3;

bool inquiriesWithinRecord(const Reply& reply) {
    return reply.at(offsetof(_PASS_THROUGH_SPECIAL_INQUIRY, dwNumberInquiryCommands), 4) <= kInquiriesHeld;
}

struct ContentsCheck {
    const StructureLayout* layout;
    bool (*holds)(const Reply&);
};

const ContentsCheck kContentsChecks[] = {
    {&ControllerStructures::LayoutOf<_CACHE_CONFIG_STATUS>::layout, cacheSharesAddUp},
    {&ControllerStructures::LayoutOf<_IDENTIFY_CONTROLLER>::layout, configuredWithinMaximum},
    {&ControllerStructures::LayoutOf<_IDENTIFY_LOGICAL_DRIVE>::layout, labelIsText},
    {&ControllerStructures::LayoutOf<_LOGICAL_DRIVE_CONFIG>::layout, assignedWithinMap},
    {&ControllerStructures::LayoutOf<_PHYSICAL_DRIVE_STATUS>::layout, driveIdentityIsText},
    {&ControllerStructures::LayoutOf<_CONNECTION_NAME_INTIATORID_ENTRIES>::layout, connectionNamesAreText},
    {&ControllerStructures::LayoutOf<_SUBSYSTEM_PARAMETERS>::layout, subsystemNamesAreText},
    {&ControllerStructures::LayoutOf<_EXTERNAL_BOX_PARAMETERS>::layout, boxIdentityIsText},
    {&ControllerStructures::LayoutOf<_PASS_THROUGH_SPECIAL_INQUIRY>::layout, inquiriesWithinRecord},
};

// Blocks that are read to be written back whole carry every byte they read into the write.
const ContentsCheck kWriteBackChecks[] = {
    {&ControllerStructures::LayoutOf<_CONTROLLER_PARAMETERS>::layout, parameterNamesAreText},
};

}  // namespace

void markTail(void* buffer, std::uint32_t length, bool inverse) {
    if (!buffer) return;
    const std::uint32_t marked = markLength(length);
    unsigned char* tail = static_cast<unsigned char*>(buffer) + length - marked;
    for (std::uint32_t i = 0; i < marked; ++i) tail[i] = markByte(i, inverse);
}

MarkLeft markLeft(const void* buffer, std::uint32_t length, bool inverse) {
    const std::uint32_t left = markBytesLeft(buffer, length, inverse);
    return left == 0 ? MarkLeft::None : left == markLength(length) ? MarkLeft::All : MarkLeft::End;
}

void clearMark(void* buffer, std::uint32_t length, bool inverse) {
    const std::uint32_t left = markBytesLeft(buffer, length, inverse);
    if (left != 0) std::memset(static_cast<unsigned char*>(buffer) + length - left, 0, left);
}

void markAnswer(void* buffer, std::uint32_t length) {
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    for (std::uint32_t i = 0; bytes && i < length; ++i) bytes[i] = kMark[i % MARK_LENGTH];
}

bool answerStoppedShort(void* buffer, std::uint32_t length, std::uint32_t end) {
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    if (!bytes) return false;
    if (end > length) end = length;
    // Half the mark still in place just before the end, or all of a shorter end, is an answer that
    // stopped there; a whole answer ends so once in 2^32.
    const std::uint32_t needed = end < MARK_LENGTH / 2 ? end : MARK_LENGTH / 2;
    std::uint32_t marked = 0;
    while (marked < needed && bytes[end - marked - 1] == kMark[(end - marked - 1) % MARK_LENGTH]) ++marked;
    const bool stopped = end > 0 && marked == needed;
    std::memset(bytes + (stopped ? 0 : end), 0, length - (stopped ? 0 : end));
    return stopped;
}

bool textOrZeros(const void* bytes, std::size_t size) {
    const unsigned char* text = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] != 0 && (text[i] < 0x20 || text[i] > 0x7E)) return false;
    return true;
}

std::uint64_t numberAt(const void* buffer, std::uint32_t length, std::uint32_t offset, std::uint32_t width) {
    if (!buffer || width > 8 || offset > length || width > length - offset) return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer) + offset;
    std::uint64_t value = 0;
    for (std::uint32_t i = width; i > 0; --i) value = (value << 8) | bytes[i - 1];
    return value;
}

LengthFields lengthFieldsOf(const StructureLayout& layout) {
    return LengthFields{memberIfAny(layout, "dwTotalStructureLength"), memberIfAny(layout, "dwFixedStructureLength")};
}

bool lengthsHold(const LengthFields& fields, const void* buffer, std::uint32_t length) {
    const MemberLayout* total = fields.total;
    const MemberLayout* fixed = fields.fixed;
    const std::uint64_t totalLength = total ? numberAt(buffer, length, total->offset, 4) : 0;
    const std::uint64_t fixedLength = fixed ? numberAt(buffer, length, fixed->offset, 4) : 0;
    // The total may be any length the controller likes (the size probe decides whether to
    // believe it), but it holds its own field and the fixed part.
    if (totalLength != 0 && (totalLength < total->offset + total->size || totalLength < fixedLength)) return false;
    return fixedLength == 0 ||
           (fixedLength >= fixed->offset + fixed->size && fixedLength <= LayoutLimits::LARGEST_TOTAL_LENGTH);
}

bool contentsHold(const StructureLayout& layout, const void* buffer, std::uint32_t length) {
    for (const ContentsCheck& check : kContentsChecks)
        if (check.layout == &layout) return check.holds(Reply{buffer, length});
    return true;
}

bool holdsForWriteBack(const StructureLayout& layout, const void* buffer, std::uint32_t length) {
    for (const ContentsCheck& check : kWriteBackChecks)
        if (check.layout == &layout) return check.holds(Reply{buffer, length});
    return true;
}

}  // namespace ReplyChecks
