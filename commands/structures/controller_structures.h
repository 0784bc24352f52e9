// Every controller wire structure, and the order in which the structure table registers them.
#pragma once

#include "commands/structures/payload_structures.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"
#include "commands/structures/drive_monitoring_structures.h"
#include "commands/structures/surface_maintenance_structures.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"

namespace ControllerStructures {

// Nested structures come before the structures that hold them.
inline constexpr const StructureLayout* kRegistrationOrder[] = {
    &LayoutOf<_NO_PAYLOAD>::layout,
    &LayoutOf<_DUMMY_PAYLOAD>::layout,
    &LayoutOf<_CLP_PASS_THROUGH_BUFFER>::layout,
    &LayoutOf<_ERASE_STATE>::layout,
    &LayoutOf<_PHYSICAL_DRIVE_ERROR_LOG_ENTRY>::layout,
    &LayoutOf<_PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>::layout,
    &LayoutOf<_SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG>::layout,
    &LayoutOf<_SENSE_MNP_STATISTICS>::layout,
    &LayoutOf<_SENSE_MNP_THRESHOLDS>::layout,
    &LayoutOf<_SENSE_MNP_VIOLATIONS>::layout,
    &LayoutOf<_MNP_PARAMETER_CONTROL>::layout,
    &LayoutOf<_MIRROR_DRIVE_PAIR_INFO>::layout,
    &LayoutOf<_READ_WRITE_BUFFER>::layout,
    &LayoutOf<_LOCK_MANAGEMENT_BUFFER>::layout,
    &LayoutOf<_COLLECT_BUFFER_PAYLOAD>::layout,
    &LayoutOf<_INJECT_FAULT>::layout,
    &LayoutOf<_MARK_BAD_SECTOR>::layout,
    &LayoutOf<_MESSAGE>::layout,
    &LayoutOf<_REDUNDANT_CONTROLLER_PARAMETERS>::layout,
    &LayoutOf<_MNP_DELAY>::layout,
    &LayoutOf<_FLUSH_DISABLE_CACHE>::layout,
    &LayoutOf<_LABEL_LOGICAL_DRIVE>::layout,
    &LayoutOf<_REORDER_LOGICAL_DRIVES>::layout,
    &LayoutOf<_SURFACE_ANALYSIS_SETTINGS>::layout,
    &LayoutOf<_SURFACE_STATUS>::layout,
    &LayoutOf<_MNP_STATUS>::layout,
    &LayoutOf<_SURFACE_DELAY>::layout,
    &LayoutOf<_IDENTIFY_CONTROLLER>::layout,
    &LayoutOf<_CONTROLLER_PARAMETERS>::layout,
    &LayoutOf<_TRANSFER_DATA>::layout,
    &LayoutOf<_CACHE_CONFIG_STATUS>::layout,
    &LayoutOf<_DRIVE_PARAM_TABLE>::layout,
    &LayoutOf<_LOGICAL_DRIVE_CONFIG>::layout,
    &LayoutOf<_IDENTIFY_LOGICAL_DRIVE>::layout,
    &LayoutOf<_LOGICAL_DRIVE_STATUS>::layout,
    &LayoutOf<_PHYSICAL_DRIVE_STATUS>::layout,
    &LayoutOf<_MAINTENANCE_OPERATION>::layout,
    &LayoutOf<_FAIL_PHYSICAL_DRIVE_OPERATION>::layout,
    &LayoutOf<_RESET_SCSI_DEVICE_OPERATION>::layout,
    &LayoutOf<_PHYSICAL_PORT_INFO>::layout,
    &LayoutOf<_ADDITIONAL_PHYSICAL_PORT_INFO>::layout,
    &LayoutOf<_SUBSYSTEM_PARAMETERS>::layout,
    &LayoutOf<_BOX_INQUIRY_DATA>::layout,
    &LayoutOf<_ALARM_STRUCTURE>::layout,
    &LayoutOf<_SENSE_BUS_PARAMETERS>::layout,
    &LayoutOf<_EXTERNAL_BOX_PARAMETERS>::layout,
    &LayoutOf<_VOLUME_PROFILE_DATA>::layout,
    &LayoutOf<_VOLUME_PROFILE_DATA_TOTAL>::layout,
    &LayoutOf<_SENSE_EXPANSION_ABILITY>::layout,
    &LayoutOf<_SCSI_STANDARD_INQUIRY_DATA>::layout,
    &LayoutOf<_SCSI_DEVICE_INFORMATION>::layout,
    &LayoutOf<_SCSI_TESSAL_INQUIRY_DATA>::layout,
    &LayoutOf<_PASS_THROUGH_SPECIAL_INQUIRY>::layout,
    &LayoutOf<_NOTIFY_ON_EVENT>::layout,
    &LayoutOf<_LOCAL_NVRAM_ERROR>::layout,
    &LayoutOf<_ORVATH_LOCAL_NVRAM>::layout,
    &LayoutOf<_ULVANE_LOCAL_NVRAM>::layout,
    &LayoutOf<_KESTRIN_LOCAL_NVRAM>::layout,
    &LayoutOf<_PENDREL_LOCAL_NVRAM>::layout,
};

}  // namespace ControllerStructures
