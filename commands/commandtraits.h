// Controller command traits: what a command template needs to know of one
// command, given by a stateless class of static members.
//
// Structure                  the wire structure the command transfers
// command()                  the opcode
// offsetOfTotalLengthField() where the structure keeps the length of a complete
//                            answer (dwTotalStructureLength), 0 when it keeps none
// ProcessBuffer(buffer, t)   byte-order conversion of the buffer in place: to host
//                            order for a read, to controller order otherwise
//
// Traits over the same structure share its one conversion.
#pragma once

#include <cstdint>

#include "commands/byteorderconversion.h"
#include "commands/ports/bmicdevice.h"

namespace TraitBases {

// A buffer structure with its conversion and nothing else; no command is built on it.
template <class S>
struct ConversionTrait {
    using Structure = S;

    template <class Order = ByteOrder::HostByteOrder>
    static void ProcessBuffer(Structure* buffer, BMICDevice::BMICRequest::EnTransferType type) {
        ByteOrder::convertByteOrder<Order>(buffer, type);
    }
};

template <class S, std::uint8_t Opcode>
struct CommandTrait : ConversionTrait<S> {
    static constexpr std::uint8_t command() { return Opcode; }
    static constexpr std::uint32_t offsetOfTotalLengthField() {
        return ByteOrder::totalLengthOffset(ControllerStructures::LayoutOf<S>::layout);
    }
};

}  // namespace TraitBases

struct IdentifyLogicalDriveTrait : TraitBases::CommandTrait<_IDENTIFY_LOGICAL_DRIVE, 0x10> {};
struct IdentifyControllerTrait : TraitBases::CommandTrait<_IDENTIFY_CONTROLLER, 0x11> {};
struct SenseLogicalDriveStatusTrait : TraitBases::CommandTrait<_LOGICAL_DRIVE_STATUS, 0x12> {};
struct IdentifyPhysicalDriveTrait : TraitBases::CommandTrait<_PHYSICAL_DRIVE_STATUS, 0x15> {};
struct SetMaintenanceTrait : TraitBases::CommandTrait<_MAINTENANCE_OPERATION, 0x16> {};
struct SenseMaintenanceTrait : TraitBases::CommandTrait<_MAINTENANCE_OPERATION, 0x17> {};
struct ReadLogicalDriveTrait : TraitBases::CommandTrait<_READ_WRITE_BUFFER, 0x20> {};
struct WriteLogicalDriveTrait : TraitBases::CommandTrait<_READ_WRITE_BUFFER, 0x30> {};

// One opcode, four layouts; the controller's board decides which one it answers with.
struct KestrinLocalNVRAMTrait : TraitBases::CommandTrait<_KESTRIN_LOCAL_NVRAM, 0x43> {};
struct OrvathLocalNVRAMTrait : TraitBases::CommandTrait<_ORVATH_LOCAL_NVRAM, 0x43> {};
struct PendrelLocalNVRAMTrait : TraitBases::CommandTrait<_PENDREL_LOCAL_NVRAM, 0x43> {};
struct UlvaneLocalNVRAMTrait : TraitBases::CommandTrait<_ULVANE_LOCAL_NVRAM, 0x43> {};

struct SenseLogicalDriveConfigurationTrait : TraitBases::CommandTrait<_LOGICAL_DRIVE_CONFIG, 0x50> {};
struct SetLogicalDriveConfigurationTrait : TraitBases::CommandTrait<_LOGICAL_DRIVE_CONFIG, 0x51> {};
struct BypassVolumeStateTrait : TraitBases::CommandTrait<_NO_PAYLOAD, 0x52> {};
struct ChangeLogicalDriveConfigurationTrait : TraitBases::CommandTrait<_LOGICAL_DRIVE_CONFIG, 0x54> {};
struct SenseOriginalLogicalDriveConfigurationTrait : TraitBases::CommandTrait<_LOGICAL_DRIVE_CONFIG, 0x55> {};
struct ReorderLogicalDriveTrait : TraitBases::CommandTrait<_REORDER_LOGICAL_DRIVES, 0x56> {};
struct LabelLogicalDriveTrait : TraitBases::CommandTrait<_LABEL_LOGICAL_DRIVE, 0x57> {};
struct SenseExpansionAbilityTrait : TraitBases::CommandTrait<_SENSE_EXPANSION_ABILITY, 0x59> {};
struct MirrorDrivePairInfoTrait : TraitBases::CommandTrait<_MIRROR_DRIVE_PAIR_INFO, 0x5D> {};
struct JoinSplitLogicalDriveTrait : TraitBases::CommandTrait<_LOGICAL_DRIVE_CONFIG, 0x5E> {};

// Both writes share 0x60; the caller's detail word tells them apart (0 delay, 1 status).
struct SetSurfaceAnalysisDelayTrait : TraitBases::CommandTrait<_SURFACE_DELAY, 0x60> {};
struct SetSurfaceStatusTrait : TraitBases::CommandTrait<_SURFACE_STATUS, 0x60> {};

struct SetMNPDelayTrait : TraitBases::CommandTrait<_MNP_DELAY, 0x62> {};
struct SetControllerParametersTrait : TraitBases::CommandTrait<_CONTROLLER_PARAMETERS, 0x63> {};
struct SenseControllerParametersTrait : TraitBases::CommandTrait<_CONTROLLER_PARAMETERS, 0x64> {};
struct SenseBusParametersTrait : TraitBases::CommandTrait<_SENSE_BUS_PARAMETERS, 0x65> {};
struct SenseSubsystemInformationTrait : TraitBases::CommandTrait<_SUBSYSTEM_PARAMETERS, 0x66> {};
struct SenseExternalBoxParametersTrait : TraitBases::CommandTrait<_EXTERNAL_BOX_PARAMETERS, 0x67> {};
struct SenseSurfaceStatusTrait : TraitBases::CommandTrait<_SURFACE_STATUS, 0x70> {};
struct SenseMNPStatusTrait : TraitBases::CommandTrait<_MNP_STATUS, 0x72> {};
struct SetRedundantParameterTrait : TraitBases::CommandTrait<_REDUNDANT_CONTROLLER_PARAMETERS, 0x81> {};
struct SenseRedundantParameterTrait : TraitBases::CommandTrait<_REDUNDANT_CONTROLLER_PARAMETERS, 0x82> {};
struct DisableOtherControllerTrait : TraitBases::CommandTrait<_NO_PAYLOAD, 0x89> {};
struct PassThroughSpecialInquiryTrait : TraitBases::CommandTrait<_PASS_THROUGH_SPECIAL_INQUIRY, 0x92> {};
struct SenseMNPStatisticsTrait : TraitBases::CommandTrait<_SENSE_MNP_STATISTICS, 0xA0> {};
struct SenseMNPViolationsTrait : TraitBases::CommandTrait<_SENSE_MNP_VIOLATIONS, 0xA3> {};
struct MNPParameterControlTrait : TraitBases::CommandTrait<_MNP_PARAMETER_CONTROL, 0xA4> {};

// One opcode for both drive error logs; the controller's SAS features choose the layout.
struct GetParallelSCSIPhysicalDriveErrorLogTrait
    : TraitBases::CommandTrait<_PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, 0xA6> {};
struct GetSerialSCSIPhysicalDriveErrorLogTrait : TraitBases::CommandTrait<_SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, 0xA6> {
};

struct ReadVolumeProfileDataTrait : TraitBases::CommandTrait<_VOLUME_PROFILE_DATA_TOTAL, 0xAD> {};
struct SetControllerCacheConfigStatusTrait : TraitBases::CommandTrait<_CACHE_CONFIG_STATUS, 0xC0> {};
struct SenseControllerCacheConfigStatusTrait : TraitBases::CommandTrait<_CACHE_CONFIG_STATUS, 0xC1> {};
struct FlushDisableCacheTrait : TraitBases::CommandTrait<_FLUSH_DISABLE_CACHE, 0xC2> {};
struct LockManagementTrait : TraitBases::CommandTrait<_LOCK_MANAGEMENT_BUFFER, 0xD4> {};
struct WriteServerNameTrait : TraitBases::CommandTrait<_CONNECTION_NAME_INTIATORID_ENTRIES, 0xD6> {};
struct ReadServerNameTrait : TraitBases::CommandTrait<_CONNECTION_NAME_INTIATORID_ENTRIES, 0xD7> {};
struct AcceptMediaExchangeTrait : TraitBases::CommandTrait<_NO_PAYLOAD, 0xE0> {};
struct EraseDriveTrait : TraitBases::CommandTrait<_ERASE_STATE, 0xE4> {};
struct SenseDriveEraseProgressTrait : TraitBases::CommandTrait<_ERASE_STATE, 0xE5> {};
struct FailPhysicalDriveTrait : TraitBases::CommandTrait<_FAIL_PHYSICAL_DRIVE_OPERATION, 0xF1> {};

// Conversions that no command of the system uses.
struct CLPPassThroughTrait : TraitBases::ConversionTrait<_CLP_PASS_THROUGH_BUFFER> {};
struct NotifyOnEventTrait : TraitBases::ConversionTrait<_NOTIFY_ON_EVENT> {};
struct SenseMNPThresholdsTrait : TraitBases::ConversionTrait<_SENSE_MNP_THRESHOLDS> {};
struct SenseOriginalLogicalDriveStatusTrait : TraitBases::ConversionTrait<_LOGICAL_DRIVE_STATUS> {};
// The logged-in-devices command reads its buffer itself and does not use this.
struct GetLoggedInDvces : TraitBases::ConversionTrait<_LOGGED_IN_DEVICES_BUFFER> {};
