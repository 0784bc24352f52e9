// The maintenance actions of a controller's drives: locating lights that blink for a while. The
// duration counts tenths of a second; the controller counts the elapsed part itself and stops
// every light once it is over.
#include "sim/bmic/bmic_replies.h"
#include "sim/state/controller_state_rows.h"
#include "sim/bmic/reply_record.h"

#include "commands/structures/surface_maintenance_structures.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Sim {

namespace {

constexpr uint8_t kBlinking = 0x01;
constexpr size_t kFixedFlags = sizeof(_MAINTENANCE_OPERATION::pbMaintenanceFlags);

// What the controller keeps: when the duration was set, the duration, the part elapsed then, the
// fixed flag bytes and, above 128 drives, one flag byte per drive.
struct Maintenance {
    uint64_t setAtMs = 0;
    uint32_t duration = 0, elapsed = 0;
    std::vector<uint8_t> flags, extendedFlags;
};

size_t extendedFlagCount(const ControllerRow& c) { return c.extendedPhysical() ? c.maxPhysical : 0; }

uint64_t nowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

Maintenance stored(Database& db, const ControllerRow& c) {
    Maintenance m;
    m.flags.assign(kFixedFlags, 0);
    m.extendedFlags.assign(extendedFlagCount(c), 0);
    const std::vector<uint8_t> bytes = controllerRecord(db, c.id, kMaintenanceRecord);
    if (bytes.size() != 16 + m.flags.size() + m.extendedFlags.size()) return m;
    std::memcpy(&m.setAtMs, bytes.data(), 8);
    std::memcpy(&m.duration, bytes.data() + 8, 4);
    std::memcpy(&m.elapsed, bytes.data() + 12, 4);
    std::copy_n(bytes.begin() + 16, m.flags.size(), m.flags.begin());
    std::copy_n(bytes.begin() + 16 + static_cast<long>(m.flags.size()), m.extendedFlags.size(),
                m.extendedFlags.begin());
    return m;
}

void store(Database& db, const ControllerRow& c, const Maintenance& m) {
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), &m.setAtMs, 8);
    std::memcpy(bytes.data() + 8, &m.duration, 4);
    std::memcpy(bytes.data() + 12, &m.elapsed, 4);
    bytes.insert(bytes.end(), m.flags.begin(), m.flags.end());
    bytes.insert(bytes.end(), m.extendedFlags.begin(), m.extendedFlags.end());
    storeControllerRecord(db, c, kMaintenanceRecord, bytes);
}

// The elapsed part as of now; a duration run out leaves no light blinking.
Maintenance current(Database& db, const ControllerRow& c) {
    Maintenance m = stored(db, c);
    const uint64_t tenths = m.elapsed + (nowMs() - m.setAtMs) / 100;
    if (tenths < m.duration) {
        m.elapsed = static_cast<uint32_t>(tenths);
        return m;
    }
    m.elapsed = m.duration;
    for (uint8_t& f : m.flags) f &= static_cast<uint8_t>(~kBlinking);
    for (uint8_t& f : m.extendedFlags) f &= static_cast<uint8_t>(~kBlinking);
    return m;
}

}  // namespace

// The flag bytes sit at 8 up to 128 drives; above that one byte per drive past the structure.
ControlOutcome senseMaintenance(Database& db, const ControllerRow& c, const BmicCommand&, std::vector<uint8_t>& bytes) {
    const Maintenance m = current(db, c);
    ReplyRecord<_MAINTENANCE_OPERATION> reply(bytes);
    auto& s = reply.head();
    s.dwDuration = m.duration;
    s.dwElapsed = m.elapsed;
    std::copy(m.flags.begin(), m.flags.end(), s.pbMaintenanceFlags);
    if (!m.extendedFlags.empty()) {
        s.wOffsetToExtendedMaintenanceFlags = static_cast<uint16_t>(reply.append(m.extendedFlags.size()));
        std::copy(m.extendedFlags.begin(), m.extendedFlags.end(), reply.at(s.wOffsetToExtendedMaintenanceFlags));
    }
    s.wMaximumPhysicalDevicesSupported = c.maxPhysical;
    s.dwFixedStructureLength = sizeof(_MAINTENANCE_OPERATION);
    s.dwTotalStructureLength = reply.total();
    reply.finish();
    return {};
}

// The record written replaces duration, elapsed part and flags; the controller counts on from it.
ControlOutcome setMaintenance(Database& db, const ControllerRow& c, const BmicCommand& command, std::vector<uint8_t>&) {
    if (command.detail != 0 || command.dataOut.size() < sizeof(_MAINTENANCE_OPERATION)) return invalidField();
    _MAINTENANCE_OPERATION record{};
    std::memcpy(&record, command.dataOut.data(), sizeof(record));
    Maintenance m;
    m.setAtMs = nowMs();
    m.duration = record.dwDuration;
    m.elapsed = record.dwElapsed;
    m.flags.assign(record.pbMaintenanceFlags, record.pbMaintenanceFlags + kFixedFlags);
    const size_t extended = extendedFlagCount(c);
    if (extended) {
        const size_t offset = record.wOffsetToExtendedMaintenanceFlags;
        if (offset < sizeof(record) || offset + extended > command.dataOut.size()) return invalidField();
        const auto first = command.dataOut.begin() + static_cast<long>(offset);
        m.extendedFlags.assign(first, first + static_cast<long>(extended));
    }
    store(db, c, m);
    return {};
}

}  // namespace Sim
