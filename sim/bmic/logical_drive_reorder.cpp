// Renumbering the logical drives (0x56): the record gives every logical-drive number the number it
// is to take, one byte each up to 32 logical drives, else one 16-bit word each in a table at the
// offset the record names. Everything the controller keeps by logical-drive number follows.
#include "sim/bmic/bmic_replies.h"

#include "commands/structures/logical_drive_structures.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace Sim {

namespace {

constexpr uint32_t kReorderCommand = 0x4;  // identify byte 184: the firmware renumbers

// The new number of each old one, when the record holds a whole table that is a permutation of
// the controller's logical-drive numbers.
std::optional<std::vector<int64_t>> tableOf(const ControllerRow& c, const BmicCommand& command) {
    if (command.dataOut.size() < sizeof(_REORDER_LOGICAL_DRIVES)) return std::nullopt;
    const uint8_t* record = command.dataOut.data();
    std::vector<int64_t> table(c.maxLogical);
    if (!c.extendedLogical()) {
        for (uint16_t n = 0; n < c.maxLogical; ++n) table[n] = record[n];
    } else {
        _REORDER_LOGICAL_DRIVES head{};
        std::memcpy(&head, record, sizeof(head));
        const size_t offset = head.wOffsetToExtendedUnitNumber;
        if (offset < sizeof(head) || uint64_t{offset} + 2 * uint64_t{c.maxLogical} > command.dataOut.size())
            return std::nullopt;
        for (uint16_t n = 0; n < c.maxLogical; ++n)
            table[n] = record[offset + 2 * size_t{n}] | record[offset + 2 * size_t{n} + 1] << 8;
    }
    std::vector<bool> taken(c.maxLogical, false);
    for (int64_t to : table) {
        if (to >= c.maxLogical || taken[static_cast<size_t>(to)]) return std::nullopt;
        taken[static_cast<size_t>(to)] = true;
    }
    return table;
}

std::string renumbered(const std::string& numbers, const std::vector<int64_t>& table) {
    std::vector<int64_t> result;
    for (int64_t n : splitNumbers(numbers))
        result.push_back(n >= 0 && n < static_cast<int64_t>(table.size()) ? table[static_cast<size_t>(n)] : n);
    std::sort(result.begin(), result.end());
    return joinNumbers(result);
}

// Logical-drive numbers kept in a text column of the rows a query selects (id, numbers).
void renumberLists(Database& db, const char* select, const char* update, int64_t key,
                   const std::vector<int64_t>& table) {
    std::map<int64_t, std::string> lists;
    Statement q(db, select);
    q.bind(1, key);
    while (q.step()) lists[q.integer(0)] = q.text(1);
    for (const auto& list : lists)
        Statement(db, update).bind(1, renumbered(list.second, table)).bind(2, list.first).run();
}

}  // namespace

// The drives keep their rows, so their cache, erase and surface state goes with them; the
// ownership maps of the controllers and the access lists of the hosts name drives by number.
ControlOutcome reorderLogicalDrives(Database& db, const ControllerRow& c, const BmicCommand& command,
                                    std::vector<uint8_t>&) {
    if (!(c.yetMoreFlags & kReorderCommand)) return invalidOpcode();
    auto table = tableOf(c, command);
    if (!table) return invalidField();
    for (const LogicalDriveRow& ld : logicalDrives(db, c.configOwner))
        Statement(db, "UPDATE logical_drives SET number = ? WHERE id = ?")
            .bind(1, (*table)[static_cast<size_t>(ld.number)])
            .bind(2, ld.id)
            .run();
    renumberLists(db, "SELECT id, lun_ownership FROM controllers WHERE ifnull(config_owner, id) = ?",
                  "UPDATE controllers SET lun_ownership = ? WHERE id = ?", c.configOwner, *table);
    renumberLists(db, "SELECT id, preferred_ownership FROM controllers WHERE ifnull(config_owner, id) = ?",
                  "UPDATE controllers SET preferred_ownership = ? WHERE id = ?", c.configOwner, *table);
    if (c.remote())
        renumberLists(db, "SELECT id, logical_drives FROM access_entries WHERE storage_system_id = ?",
                      "UPDATE access_entries SET logical_drives = ? WHERE id = ?", c.storageSystemId, *table);
    return {};
}

}  // namespace Sim
