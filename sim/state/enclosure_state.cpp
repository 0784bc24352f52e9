/*
 * Keeps what an enclosure processor remembers as one database row, loaded and saved whole. Seeding
 * builds the first pages and image; after that a caller loads the state, changes it and saves it
 * again. The serial number is held both in the chassis page and in the enclosures table, and
 * saving a state does not carry it over: that takes a call to adoptChassisPageSerial.
 */
#include "sim/state/enclosure_state.h"

#include <algorithm>
#include <cstring>

namespace Sim {

namespace {

constexpr uint8_t kChassisPageCode = 0x93;
constexpr size_t kSerialOffset = 2;
constexpr size_t kRevisionMarkerOffset = 32;

// The image names itself in upper case so that its first 's' is the marker before the number.
std::vector<uint8_t> revisionImage(uint8_t number) {
    // The 19 letters of the title end well before the marker at byte 32, which puts the number at
    // byte 35. The remaining bytes stay zero.
    std::vector<uint8_t> image(kRevisionImageLength, 0);
    const char title[] = "AUTO REVISION IMAGE";
    std::memcpy(image.data(), title, sizeof(title) - 1);
    const uint8_t marker[] = {'s', 'r', 'v', number};
    std::memcpy(&image[kRevisionMarkerOffset], marker, sizeof(marker));
    return image;
}

std::vector<uint8_t> chassisPage(const std::string& serial) {
    std::vector<uint8_t> page(kChassisPageLength, 0);
    page[0] = kChassisPageCode;
    // Counts the bytes after the two-byte header: 32 - 2 = 30.
    page[1] = static_cast<uint8_t>(kChassisPageLength - 2);
    // A serial over 24 bytes is cut. A shorter one leaves zeros behind it, which
    // adoptChassisPageSerial takes as its end.
    std::memcpy(&page[kSerialOffset], serial.data(), std::min(kChassisPageSerialLength, serial.size()));
    return page;
}

}  // namespace

// Replaces any state the enclosure already had; the revision offset and the unready polls start
// again at 0.
void seedEnclosureState(Database& db, int64_t enclosureId, const EnclosureSeed& seed) {
    EnclosureState state;
    state.enclosureId = enclosureId;
    state.storedMode = state.currentMode = seed.configurationMode;
    state.firmware = seed.firmware;
    state.chassisPage = chassisPage(seed.serial);
    state.switchPage.assign(kSwitchPageLength, 0);
    state.revisionImage = revisionImage(seed.autoRevision);
    saveEnclosureState(db, state);
}

std::optional<EnclosureState> enclosureState(Database& db, int64_t enclosureId) {
    Statement q(db,
                "SELECT stored_mode, current_mode, firmware, chassis_page, switch_page, revision_image,"
                " revision_offset, unready_polls FROM enclosure_state WHERE enclosure_id = ?");
    q.bind(1, enclosureId);
    if (!q.step()) return std::nullopt;
    EnclosureState state;
    state.enclosureId = enclosureId;
    state.storedMode = static_cast<uint8_t>(q.integer(0));
    state.currentMode = static_cast<uint8_t>(q.integer(1));
    state.firmware = q.text(2);
    state.chassisPage = q.blob(3);
    state.switchPage = q.blob(4);
    state.revisionImage = q.blob(5);
    state.revisionOffset = static_cast<uint8_t>(q.integer(6));
    state.unreadyPolls = q.integer(7);
    return state;
}

// Writes every column, so a field the caller left at its default overwrites the stored value.
void saveEnclosureState(Database& db, const EnclosureState& s) {
    Statement(db,
              "INSERT OR REPLACE INTO enclosure_state(enclosure_id, stored_mode, current_mode, firmware, chassis_page,"
              " switch_page, revision_image, revision_offset, unready_polls) VALUES(?,?,?,?,?,?,?,?,?)")
        .bind(1, s.enclosureId)
        .bind(2, s.storedMode)
        .bind(3, s.currentMode)
        .bind(4, s.firmware)
        .bindBlob(5, s.chassisPage)
        .bindBlob(6, s.switchPage)
        .bindBlob(7, s.revisionImage)
        .bind(8, s.revisionOffset)
        .bind(9, s.unreadyPolls)
        .run();
}

void adoptChassisPageSerial(Database& db, const EnclosureState& state) {
    // A page under 2 + 24 = 26 bytes leaves the serial in the table as it was.
    if (state.chassisPage.size() < kSerialOffset + kChassisPageSerialLength) return;
    const char* bytes = reinterpret_cast<const char*>(&state.chassisPage[kSerialOffset]);
    // A serial of the full 24 bytes has no zero after it, so strnlen bounds the read.
    Statement(db, "UPDATE enclosures SET serial = ? WHERE id = ?")
        .bind(1, std::string(bytes, strnlen(bytes, kChassisPageSerialLength)))
        .bind(2, state.enclosureId)
        .run();
}

}  // namespace Sim
