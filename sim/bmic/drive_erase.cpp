#include "sim/bmic/drive_erase.h"

#include "sim/bmic/logical_drive_data_responder.h"
#include "sim/bmic/reply_record.h"

#include "commands/structures/physical_drive_structures.h"

#include <cstring>
#include <map>

namespace Sim {

namespace {

constexpr uint16_t kEraseFeature = 0x0001;

// Request codes in bits 0-2 of a written word; the rest of a request is the pattern (bits 5-7)
// and the delete-after-erase flag (bit 15).
constexpr uint16_t kRequestMask = 0x0007;
constexpr uint16_t kStartErase = 1;
constexpr uint16_t kStopOrEnable = 2;
constexpr uint16_t kPatternMask = 0x00E0;
constexpr uint16_t kDeleteAfterErase = 0x8000;
constexpr uint16_t kReservedRequestBits = static_cast<uint16_t>(~(kRequestMask | kPatternMask | kDeleteAfterErase));

// States in bits 0-2 of a reported word; the percentage in bits 8-14.
constexpr uint16_t kQueued = 1;
constexpr uint16_t kErasing = 2;
constexpr uint16_t kCompleted = 3;
constexpr uint16_t kAborted = 5;

const char kPhysical[] = "physical";
const char kLogical[] = "logical";

uint16_t stateOf(uint16_t word) { return word & kRequestMask; }
bool running(uint16_t word) { return stateOf(word) == kQueued || stateOf(word) == kErasing; }

// One drive's request, checked against what the drive is.
struct Request {
    const char* kind;
    int64_t row;
    int64_t number;
    uint16_t word;
    uint16_t current;
};

int64_t eraseReads(Database& db, int64_t controller) {
    Statement q(db, "SELECT reads FROM erase_pace WHERE controller_id = ?");
    q.bind(1, controller);
    return q.step() ? q.integer(0) : 1;
}

void setWord(Database& db, const char* kind, int64_t row, uint16_t word) {
    const char* sql = kind == kPhysical ? "UPDATE physical_drives SET erase_word = ? WHERE id = ?"
                                        : "UPDATE logical_drives SET erase_word = ? WHERE id = ?";
    Statement(db, sql).bind(1, word).bind(2, row).run();
}

void forgetProgress(Database& db, const char* kind, int64_t row) {
    Statement(db, "DELETE FROM erase_progress WHERE kind = ? AND row_id = ?")
        .bind(1, std::string(kind))
        .bind(2, row)
        .run();
}

// The words the written record holds for one kind of drive, by drive number; nothing when the
// controller keeps no such words or the record does not hold them whole.
std::optional<std::map<int64_t, uint16_t>> wordsOf(const BmicCommand& command, uint32_t offset, uint16_t count) {
    if (offset < sizeof(_ERASE_STATE) || uint64_t{offset} + 2 * uint64_t{count} > command.dataOut.size())
        return std::nullopt;
    std::map<int64_t, uint16_t> words;
    for (uint16_t n = 0; n < count; ++n) {
        const uint8_t* at = command.dataOut.data() + offset + 2 * size_t{n};
        const auto word = static_cast<uint16_t>(at[0] | at[1] << 8);
        if (word != 0) words[n] = word;
    }
    return words;
}

// Whether the controller carries out the request on a drive in the given erase state.
bool acceptable(uint16_t request, uint16_t current) {
    if (request & kReservedRequestBits) return false;
    if (stateOf(request) == kStartErase) return !running(current) && stateOf(current) != kCompleted;
    if (stateOf(request) == kStopOrEnable) return request == kStopOrEnable && current != 0;
    return false;
}

bool physicalRequests(Database& db, const ControllerRow& c, const std::map<int64_t, uint16_t>& words,
                      std::vector<Request>& requests) {
    for (const auto& w : words) {
        auto drive = physicalDriveByNumber(db, c.configOwner, w.first);
        if (!drive || !acceptable(w.second, drive->eraseWord)) return false;
        // A drive that holds array data, or stands in for a failed one, keeps it.
        const bool holdsData = drive->role == "data" || drive->replaces >= 0;
        if (stateOf(w.second) == kStartErase && (holdsData || !drive->works())) return false;
        requests.push_back({kPhysical, drive->id, drive->number, w.second, drive->eraseWord});
    }
    return true;
}

bool logicalRequests(Database& db, const ControllerRow& c, const std::map<int64_t, uint16_t>& words,
                     std::vector<Request>& requests) {
    for (const auto& w : words) {
        auto drive = logicalDriveByNumber(db, c.configOwner, w.first);
        if (!drive || !acceptable(w.second, drive->eraseWord)) return false;
        if (stateOf(w.second) == kStartErase &&
            (drive->transforming() || ((w.second & kDeleteAfterErase) && !lastOnItsArray(db, *drive))))
            return false;
        requests.push_back({kLogical, drive->id, drive->number, w.second, drive->eraseWord});
    }
    return true;
}

void carryOut(Database& db, const ControllerRow& c, const Request& r) {
    if (stateOf(r.word) == kStartErase) {
        setWord(db, r.kind, r.row, static_cast<uint16_t>(kQueued | (r.word & kPatternMask)));
        Statement(db,
                  "INSERT OR REPLACE INTO erase_progress(kind, row_id, reads, reads_left, delete_after)"
                  " VALUES(?1, ?2, ?3, ?3, ?4)")
            .bind(1, std::string(r.kind))
            .bind(2, r.row)
            .bind(3, eraseReads(db, c.id))
            .bind(4, (r.word & kDeleteAfterErase) ? 1 : 0)
            .run();
        return;
    }
    forgetProgress(db, r.kind, r.row);
    setWord(db, r.kind, r.row, running(r.current) ? static_cast<uint16_t>(kAborted | (r.current & kPatternMask)) : 0);
}

struct Progress {
    int64_t reads = 1, left = 0;
    bool deleteAfter = false;
};

std::optional<Progress> progressOf(Database& db, const char* kind, int64_t row) {
    Statement q(db, "SELECT reads, reads_left, delete_after FROM erase_progress WHERE kind = ? AND row_id = ?");
    q.bind(1, std::string(kind)).bind(2, row);
    if (!q.step()) return std::nullopt;
    return Progress{q.integer(0), q.integer(1), q.integer(2) != 0};
}

// One read further: the next word of the drive's erase, or 0 once it has completed.
uint16_t advance(Database& db, const char* kind, int64_t row, uint16_t word, Progress& p) {
    p.left -= 1;
    const auto pattern = static_cast<uint16_t>(word & kPatternMask);
    if (p.left <= 0) {
        forgetProgress(db, kind, row);
        return static_cast<uint16_t>(kCompleted | pattern);
    }
    Statement(db, "UPDATE erase_progress SET reads_left = ? WHERE kind = ? AND row_id = ?")
        .bind(1, p.left)
        .bind(2, std::string(kind))
        .bind(3, row)
        .run();
    const auto percent = static_cast<uint16_t>((p.reads - p.left) * 100 / p.reads);
    return static_cast<uint16_t>(kErasing | pattern | percent << 8);
}

}  // namespace

// The whole request is checked before any of it is carried out: one word the controller cannot
// act on refuses them all.
ControlOutcome eraseDrives(Database& db, const ControllerRow& c, const BmicCommand& command, std::vector<uint8_t>&) {
    if (!(c.features & kEraseFeature)) return invalidOpcode();
    if (command.dataOut.size() < sizeof(_ERASE_STATE)) return invalidField();
    _ERASE_STATE head{};
    std::memcpy(&head, command.dataOut.data(), sizeof(head));
    std::vector<Request> requests;
    if (keepsPhysicalEraseWords(c)) {
        auto words = wordsOf(command, head.wOffsetToPhysicalDriveEraseState, c.maxPhysical);
        if (!words || !physicalRequests(db, c, *words, requests)) return invalidField();
    }
    if (keepsLogicalEraseWords(c)) {
        auto words = wordsOf(command, head.wOffsetToLogicalDriveEraseState, c.maxLogical);
        if (!words || !logicalRequests(db, c, *words, requests)) return invalidField();
    }
    if (requests.empty()) return invalidField();
    for (const Request& r : requests) carryOut(db, c, r);
    return {};
}

void advancePhysicalDriveErase(Database& db, PhysicalDriveRow& drive) {
    auto progress = progressOf(db, kPhysical, drive.id);
    if (!progress) return;
    drive.eraseWord = advance(db, kPhysical, drive.id, drive.eraseWord, *progress);
    setWord(db, kPhysical, drive.id, drive.eraseWord);
}

// A completed erase leaves the logical drive's blocks zero; with delete-after-erase the
// controller then deletes the drive, unless another one has since been made behind it.
bool advanceLogicalDriveErase(Database& db, const ControllerRow& c, LogicalDriveRow& drive) {
    auto progress = progressOf(db, kLogical, drive.id);
    if (!progress) return true;
    drive.eraseWord = advance(db, kLogical, drive.id, drive.eraseWord, *progress);
    setWord(db, kLogical, drive.id, drive.eraseWord);
    if (stateOf(drive.eraseWord) != kCompleted) return true;
    Statement(db, "DELETE FROM logical_drive_blocks WHERE logical_drive_id = ?").bind(1, drive.id).run();
    if (!progress->deleteAfter || !lastOnItsArray(db, drive)) return true;
    deleteLogicalDrive(db, c, drive);
    return false;
}

}  // namespace Sim
