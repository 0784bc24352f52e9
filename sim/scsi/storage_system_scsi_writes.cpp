/*
 * Carries out the write side of access control as a chain of checks followed by one save. The
 * entry function settles what the CDB asks for, fetches the parameter list and picks a handler by
 * service action and by the format of the stored row. A handler checks the list's length before it
 * reads a key out of it, checks the key before it parses entries, and parses everything before its
 * first write, so a refused list changes no row. Each successful path ends in commit(), which
 * stores the new key and generation. No transaction is opened here, so the entries and the control
 * row change together only inside the caller's.
 */
#include "sim/scsi/storage_system_scsi_writes.h"

#include "sim/state/access_control_state.h"
#include "sim/scsi/access_list_layout.h"
#include "sim/state/host_modes.h"
#include "sim/scsi/scsi_support.h"

#include <algorithm>
#include <string>

namespace Sim {

namespace {

constexpr uint8_t kServiceActionMask = 0x1F;
constexpr uint8_t kManageAccessList = 0x00;
constexpr uint8_t kDisableOrFirstGenerationManage = 0x01;
constexpr uint8_t kHostAttributes = 0x19;
constexpr size_t kParameterHeaderLength = 28;
constexpr size_t kKeyOffset = 4;
constexpr size_t kNewKeyOffset = 12;
constexpr size_t kGenerationOffset = 24;
constexpr size_t kDisableLength = 12;
constexpr size_t kFirstHeaderLength = 20;
constexpr size_t kFirstKeyOffset = 0;
constexpr size_t kFirstNewKeyOffset = 8;
constexpr size_t kFirstSwitchOffset = 17;
constexpr uint8_t kFirstEnable = 0x81;
constexpr uint8_t kFirstDisable = 0x82;

ControlOutcome accessDenied() {
    return ControlOutcome::checkCondition(kSenseIllegalRequest, kAscAccessDenied, kAscqInvalidManagementKey);
}

// The caller must have checked that the list holds eight bytes from the offset on: offset 12 reads
// bytes 12 to 19.
AccessKey keyAt(const std::vector<uint8_t>& list, size_t offset) {
    AccessKey key{};
    std::copy_n(list.begin() + offset, key.size(), key.begin());
    return key;
}

// Checks the presented key and, for the second-generation writes, the generation number the
// writer read; the list stands for a change made on what the writer saw.
std::optional<ControlOutcome> refusal(const AccessControlRow& control, const std::vector<uint8_t>& list) {
    // The key comes first, so a writer with a wrong key is not told whether its generation was
    // current.
    if (!control.accepts(&list[kKeyOffset])) return accessDenied();
    // With generation 5 stored, a writer presenting 5 is accepted and leaves 6; a second writer
    // that also read 5 is then refused. The comparison is made even while access control is off.
    if (readBigEndian(&list[kGenerationOffset], 4) != control.generation) return invalidFieldInParameters();
    return std::nullopt;
}

// Takes the row by value, so the caller's copy keeps the old key and generation. The unsigned
// generation wraps to 0 after its largest value.
void commit(Database& db, AccessControlRow control, const AccessKey& newKey, bool enabled) {
    control.key = newKey;
    control.enabled = enabled;
    ++control.generation;
    saveAccessControl(db, control);
}

// Merges, so entries the list does not name survive, and turns access control on whatever its
// state was. The new key is stored as sent: a writer that wants to keep its key must repeat it
// there.
ControlOutcome manageList(Database& db, const ControllerRow& controller, const AccessControlRow& control,
                          const std::vector<uint8_t>& list) {
    if (list.size() < kParameterHeaderLength) return parameterListTooShort();
    if (auto refused = refusal(control, list)) return *refused;
    auto entries = parseAccessEntries(list, kParameterHeaderLength, controller.maxLogical);
    if (!entries) return invalidFieldInParameters();
    mergeAccessEntries(db, control.storageSystem, *entries);
    commit(db, control, keyAt(list, kNewKeyOffset), true);
    return {};
}

// Switching access control off forgets the list and the key.
ControlOutcome disable(Database& db, const AccessControlRow& control, const std::vector<uint8_t>& list) {
    // Twelve bytes are just enough for the key at bytes 4 to 11. No generation is compared on this
    // path.
    if (list.size() < kDisableLength) return parameterListTooShort();
    if (!control.accepts(&list[kKeyOffset])) return accessDenied();
    replaceAccessEntries(db, control.storageSystem, {});
    commit(db, control, AccessKey{}, false);
    return {};
}

// Replaces the whole list, unlike manageList(), and does so for the disable value too, so the
// entries sent are kept while access control is off.
ControlOutcome manageFirstGeneration(Database& db, const AccessControlRow& control, const std::vector<uint8_t>& list) {
    if (list.size() < kFirstHeaderLength) return parameterListTooShort();
    if (!control.accepts(&list[kFirstKeyOffset])) return accessDenied();
    const uint8_t onOff = list[kFirstSwitchOffset];
    if (onOff != kFirstEnable && onOff != kFirstDisable) return invalidFieldInParameters();
    auto entries = parseFirstGenerationEntries(list, kFirstHeaderLength);
    if (!entries) return invalidFieldInParameters();
    replaceAccessEntries(db, control.storageSystem, *entries);
    commit(db, control, keyAt(list, kFirstNewKeyOffset), onOff == kFirstEnable);
    return {};
}

// Each descriptor sets the mode and alias of the host with its port name; a port the storage
// system has not seen yet becomes a new host. Hosts the list does not name stay as they are.
ControlOutcome hostAttributes(Database& db, const AccessControlRow& control, const std::vector<uint8_t>& list) {
    // The length test comes first because the subtraction is unsigned and would wrap for a short
    // list. A bare 28-byte header passes: it names no host but still changes the key and the
    // generation.
    if (list.size() < kParameterHeaderLength || (list.size() - kParameterHeaderLength) % kHostAttributeLength != 0)
        return parameterListTooShort();
    if (auto refused = refusal(control, list)) return *refused;
    struct Host {
        std::vector<uint8_t> wwpn;
        std::string alias, mode;
    };
    // All descriptors are decoded before the first update, so an unknown mode in the last one
    // leaves the earlier hosts untouched.
    std::vector<Host> hosts;
    for (size_t at = kParameterHeaderLength; at < list.size(); at += kHostAttributeLength) {
        auto mode = hostModeName(list[at]);
        if (!mode) return invalidFieldInParameters();
        const auto alias = list.begin() + at + kHostAttributeAlias;
        hosts.push_back(
            {std::vector<uint8_t>(list.begin() + at + kHostAttributeWwpn, list.begin() + at + kHostAttributeWwpn + 8),
             std::string(alias, std::find(alias, alias + kHostAliasLength, 0)), *mode});
    }
    for (const Host& host : hosts) {
        Statement update(
            db, "UPDATE initiators SET connection_name = ?, host_mode = ? WHERE storage_system_id = ? AND wwpn = ?");
        update.bind(1, host.alias).bind(2, host.mode).bind(3, control.storageSystem).bindBlob(4, host.wwpn).run();
        // SQLite counts the rows an UPDATE matched, even if their values stay the same, so zero
        // means the port is unknown. If a list names a new port twice, the first descriptor
        // inserts it and the second updates it.
        if (sqlite3_changes(db.handle()) == 0)
            Statement(db, "INSERT INTO initiators(storage_system_id, wwpn, connection_name, host_mode) VALUES(?,?,?,?)")
                .bind(1, control.storageSystem)
                .bindBlob(2, host.wwpn)
                .bind(3, host.alias)
                .bind(4, host.mode)
                .run();
    }
    commit(db, control, keyAt(list, kNewKeyOffset), control.enabled);
    return {};
}

}  // namespace

ControlOutcome storageSystemAccessControlOut(Database& db, const ControllerRow& controller, const ScsiCall& call) {
    const uint8_t* cdb = call.cdb;
    auto control = accessControl(db, controller.storageSystemId);
    if (!control || std::any_of(cdb + 2, cdb + 10, [](uint8_t b) { return b != 0; })) return invalidFieldInCdb();
    std::vector<uint8_t> list;
    if (!parameterList(call, readBigEndian(&cdb[10], 4), list)) return parameterListTooShort();
    switch (cdb[1] & kServiceActionMask) {
        case kManageAccessList:
            if (control->format != 2) break;
            return manageList(db, controller, *control, list);
        case kDisableOrFirstGenerationManage:
            // The same service action has two meanings: format 2 switches access control off, any
            // other format writes a complete first-generation list.
            return control->format == 2 ? disable(db, *control, list) : manageFirstGeneration(db, *control, list);
        case kHostAttributes:
            return hostAttributes(db, *control, list);
    }
    return invalidFieldInCdb();
}

}  // namespace Sim
