#include "sim/bmic/bmic_replies.h"
#include "sim/state/controller_state_rows.h"
#include "sim/state/host_identifiers.h"
#include "sim/bmic/reply_record.h"
#include "sim/base/wire_text.h"

#include "commands/structures/cache_nvram_event_structures.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr uint32_t kTakeLock = 0x80002400;
constexpr uint32_t kReleaseLock = 0x80000000;
constexpr uint32_t kLockTaken = 1;  // also: released, or free
constexpr uint32_t kHeldByOtherHost = 4;
constexpr uint32_t kAlreadyHeldHere = 8;
const char* const kHolderNone = "none";
const char* const kHolderThisHost = "this";
const char* const kHolderOtherHost = "other";

constexpr uint32_t kLoggedInEntryLength = 16;
constexpr uint8_t kLoggedInHostsList = 0;
constexpr uint8_t kSecondLoggedInList = 1;

void putBigEndian32(uint8_t* field, uint32_t value) {
    for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

// The configuration lock of a storage system: one holder at a time, this host or another.
ControlOutcome lockManagement(Database& db, const ControllerRow& c, const BmicCommand& command,
                              std::vector<uint8_t>& bytes) {
    if (!c.remote()) return invalidOpcode();
    if (command.detail != kTakeLock && command.detail != kReleaseLock) return invalidField();
    auto system = storageSystemRow(db, c.storageSystemId);
    if (!system) return invalidOpcode();
    const std::string holder = system->lockHolder;
    uint32_t answer = kLockTaken;
    if (holder == kHolderOtherHost) {
        answer = kHeldByOtherHost;
    } else if (command.detail == kTakeLock) {
        answer = holder == kHolderThisHost ? kAlreadyHeldHere : kLockTaken;
        setLockHolder(db, system->id, kHolderThisHost);
    } else {
        setLockHolder(db, system->id, kHolderNone);
    }
    ReplyRecord<_LOCK_MANAGEMENT_BUFFER> reply(bytes);
    reply.head().dwLock = answer;
    reply.finish();
    return {};
}

// Hosts log in to the controllers of a storage system: the first list holds the initiators that
// are logged in; the second list is empty. Each entry holds the host's identifier, zero-padded;
// the counts are big-endian.
ControlOutcome loggedInDevices(Database& db, const ControllerRow& c, const BmicCommand& command,
                               std::vector<uint8_t>& reply) {
    if (!c.remote()) return invalidOpcode();
    const uint8_t list = static_cast<uint8_t>(command.detail >> 24);
    if (list != kLoggedInHostsList && list != kSecondLoggedInList) return invalidField();
    std::vector<std::vector<uint8_t>> names;
    const bool byText = namesHostsByText(db, c);
    if (list == kLoggedInHostsList)
        for (const InitiatorRow& initiator : initiators(db, c.storageSystemId))
            if (initiator.loggedIn) names.push_back(identifierOf(initiator, byText));
    const auto count = static_cast<uint32_t>(names.size());
    reply.assign(8 + count * kLoggedInEntryLength, 0);
    putBigEndian32(reply.data(), count);
    putBigEndian32(reply.data() + 4, count * kLoggedInEntryLength);
    for (uint32_t i = 0; i < count; ++i)
        std::copy_n(names[i].begin(), std::min<size_t>(names[i].size(), kLoggedInEntryLength),
                    reply.begin() + 8 + i * kLoggedInEntryLength);
    return {};
}

}  // namespace Sim
