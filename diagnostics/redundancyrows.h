// The redundancy members that the identify-controller data and the redundant-controller parameters
// share: the supported and current modes, the controller's status and why redundancy failed, read
// the same way from either structure.
#pragma once

#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"

namespace DiagnosticRows {

// A row that speaks only when its bit is set; a clear bit has the outcome kNone. The macro looks
// the member up by name through kMembers, so it works only where that name is in scope.
#define KDX_REDUNDANCY_SET(member, bit, metaName, value) \
    { kMembers(#member), bit, metaName, {value, nullptr}, kNone, kAlways }
// A row for a bit that carries meaning both ways, so one of the two values is reported whether the
// bit is set or clear.
#define KDX_REDUNDANCY_TWO(member, bit, metaName, setValue, clearValue) \
    { kMembers(#member), bit, metaName, {setValue, nullptr}, {clearValue, nullptr}, kAlways }

// Has the signature a ValueRow needs for its text function. The code arrives as 64 bits and is
// narrowed to its low byte for the lookup, so only values up to 255 keep their meaning.
inline Common::string redundancyFailReasonText(uint64_t code) {
    return Schema::ArrayController::redundancyFailReason(static_cast<unsigned char>(code));
}

// Structure must have members with the four names used below: bSupportedControllerModes,
// bCurrentControllerMode, bControllerStatus and bRedundantFailureReason. Since each is found by
// name in the given structure, its position may differ from one structure to the other while the
// rows stay the same.
template <class Structure>
struct RedundancyRows {
    // Must stay ahead of the rows, whose constant initializers call it to turn a member name into
    // its field.
    static constexpr MembersOf<Structure> kMembers{};

    // Several modes can be supported at once, each giving its own value under the same attribute
    // name. Bit 2 is not a mode: it has its own attribute and reports false when clear. For
    // example, 0x09 has bits 0 and 3 set, so it yields active-standby, asymmetrical active-active
    // and no support for disabling the other controller.
    static constexpr BitRow supportedModes[] = {
        KDX_REDUNDANCY_SET(bSupportedControllerModes, 0,
                           Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED,
                           Interface::StorageMod::StorageSystem::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ACTIVE_STANDBY),
        KDX_REDUNDANCY_SET(
            bSupportedControllerModes, 1, Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED,
            Interface::StorageMod::StorageSystem::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_PRIMARY_SECONDARY),
        KDX_REDUNDANCY_TWO(bSupportedControllerModes, 2,
                           Interface::StorageMod::ArrayController::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
                           Interface::StorageMod::ArrayController::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE,
                           Interface::StorageMod::ArrayController::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_FALSE),
        KDX_REDUNDANCY_SET(
            bSupportedControllerModes, 3, Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED,
            Interface::StorageMod::StorageSystem::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_ASYMMETRICAL_ACTIVE_ACTIVE),
        KDX_REDUNDANCY_SET(
            bSupportedControllerModes, 4, Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODES_SUPPORTED,
            Interface::StorageMod::StorageSystem::ATTR_VALUE_REDUNDANCY_MODES_SUPPORTED_SYMMETRICAL_ACTIVE_ACTIVE),
    };

    // A current mode of 0 is told on the member itself; otherwise its mode bits are.
    static constexpr ValueRow notRedundant = {
        kMembers("bCurrentControllerMode"),
        Condition::Zero,
        0,
        Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODE,
        Interface::StorageMod::StorageSystem::ATTR_VALUE_REDUNDANCY_MODE_NOT_REDUNDANT,
        nullptr,
        nullptr};

    // The bits keep the positions they have in supportedModes, so 0x08 means asymmetrical
    // active-active in both members. All rows here are silent on a clear bit, so a mode of 0 would
    // report nothing through them; notRedundant covers that value.
    static constexpr BitRow currentModes[] = {
        KDX_REDUNDANCY_SET(bCurrentControllerMode, 0, Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODE,
                           Interface::StorageMod::StorageSystem::ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY),
        KDX_REDUNDANCY_SET(bCurrentControllerMode, 1, Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODE,
                           Interface::StorageMod::StorageSystem::ATTR_VALUE_REDUNDANCY_MODE_PRIMARY_SECONDARY),
        KDX_REDUNDANCY_SET(bCurrentControllerMode, 3, Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODE,
                           Interface::StorageMod::StorageSystem::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE),
    };

    // Bit 0 gives a location either way, while the other bits add a value only when set. A status
    // of 0x05 reads as internal and preferred; 0x00 reads as external and nothing more.
    static constexpr BitRow controllerStatus[] = {
        KDX_REDUNDANCY_TWO(bControllerStatus, 0, Interface::DiagnosticMod::ArrayController::ATTR_NAME_CONTROLLER_STATUS,
                           Interface::DiagnosticMod::ArrayController::ATTR_VALUE_CONTROLLER_STATUS_LOCATION_INTERNAL,
                           Interface::DiagnosticMod::ArrayController::ATTR_VALUE_CONTROLLER_STATUS_LOCATION_EXTERNAL),
        KDX_REDUNDANCY_SET(
            bControllerStatus, 1, Interface::DiagnosticMod::ArrayController::ATTR_NAME_CONTROLLER_STATUS,
            Interface::DiagnosticMod::ArrayController::ATTR_VALUE_CONTROLLER_STATUS_REDUNDANT_CONTROLLER_DETECTED),
        KDX_REDUNDANCY_SET(bControllerStatus, 2, Interface::DiagnosticMod::ArrayController::ATTR_NAME_CONTROLLER_STATUS,
                           Interface::DiagnosticMod::ArrayController::ATTR_VALUE_CONTROLLER_STATUS_PREFERRED),
        KDX_REDUNDANCY_SET(
            bControllerStatus, 3, Interface::DiagnosticMod::ArrayController::ATTR_NAME_CONTROLLER_STATUS,
            Interface::DiagnosticMod::ArrayController::ATTR_VALUE_CONTROLLER_STATUS_REALLY_ASYMMETRICAL_ACTIVE_ACTIVE),
    };

    // The fixed value is null because the text comes from redundancyFailReasonText, the reverse of
    // notRedundant. A code of 0 means no failure and reports nothing; any other code is reported
    // with kCritical.
    static constexpr ValueRow failReason = {kMembers("bRedundantFailureReason"),
                                            Condition::NotZero,
                                            0,
                                            Interface::StorageMod::ArrayController::ATTR_NAME_REDUNDANCY_STATE,
                                            nullptr,
                                            redundancyFailReasonText,
                                            kCritical};
};

#undef KDX_REDUNDANCY_TWO
#undef KDX_REDUNDANCY_SET

}  // namespace DiagnosticRows
