// Controller wire structures: buses, enclosures and device inquiry data.
#pragma once

#include "commands/structures/wire_layout.h"

// First 8 bytes of standard inquiry data; a member type of its own that names no
// structure of the table, so readers show it as hexadecimal bytes.
namespace ControllerStructures {
namespace Kinds {
// Defines an eight-byte opaque member kind, then the bus, enclosure and inquiry records, some of
// which are built from smaller ones. The kind must come before the standard and vendor inquiry
// lists that use it as deviceInfo. In the same way BOX_INQUIRY_DATA and ALARM_STRUCTURE precede
// the bus record, and the three 256-byte inquiry records precede the pass-through record. Nested
// sizes fix the offsets after them: the pass-through responses start at 14, 280 and 546, and the
// last ends at 546 + 256 = 802. Resizing a nested record therefore means recomputing the later
// offsets in each record that holds it.
struct Kind_SCSI_DEVICE_INFO {
    using type = std::uint8_t[8];
    // Opaque keeps the eight bytes together as one raw value, with no number, text or inner fields
    // to decode. Because the type is a byte array, it has no byte order to convert and needs no
    // alignment, and it fills offsets 0 to 7 exactly, which is why sVendorID follows at 8 in both
    // records that use it. The array length is part of the type, so those lists declare deviceInfo
    // with F and no count; using A with a count of 8 would describe 64 bytes instead.
    static constexpr MemberKind memberKind = MemberKind::Opaque;
    // Matches, letter for letter, the type argument given for deviceInfo in the two inquiry lists
    // below. Keep the struct's suffix, this string and those arguments in step when renaming, so
    // that the name reported for the type stays the one used in the member lists.
    static constexpr const char* word = "SCSI_DEVICE_INFO";
    // Null because no StructureLayout describes these bytes, and the registration order has no
    // entry for them either. Code that descends into nested layouts has to test this pointer
    // before following it. A member such as boxInquiryData differs in that its type,
    // BOX_INQUIRY_DATA, is a declared structure with a layout of its own.
    static constexpr const StructureLayout* nested = nullptr;
};
}  // namespace Kinds
}  // namespace ControllerStructures

// Standard inquiry data of an enclosure.
#define KDX_WIRE_MEMBERS_BOX_INQUIRY_DATA(F, A) \
    F(0, bPeripheralType, BYTE)                 \
    F(1, bRMB, BYTE)                            \
    F(2, bVersions, BYTE)                       \
    F(3, bMisc, BYTE)                           \
    F(4, bAdditionalLength, BYTE)               \
    A(5, reserved, RESERVED, 2)                 \
    F(7, bSupportBits, BYTE)                    \
    A(8, sVendorID, CHAR, 8)                    \
    A(16, sProductID, CHAR, 16)                 \
    A(32, sProductRevision, CHAR, 4)
// Spells out as separate members the same first eight bytes that the device inquiry records keep
// as one opaque deviceInfo; from offset 8 on, vendor, product and revision sit at 8, 16 and 32 in
// both forms. The 36 bytes (32 + 4) are relied on twice further down: the bus record holds this
// one at 0 and continues with bInquiryValid at 36, and the external box record holds it at 44 and
// continues at 44 + 36 = 80. The bus record next places a DWORD at 37, so it too depends on packed
// members, as does the alarm record, whose 21 bytes carry it from 107 to wConnectionFlags at 128.
KDX_WIRE_STRUCTURE(BOX_INQUIRY_DATA, 36)

// Alarm record of an enclosure (21 bytes).
#define KDX_WIRE_MEMBERS_ALARM_STRUCTURE(F, A) \
    F(0, bAlarmStatus, BYTE)                   \
    F(1, bTempStatus, BYTE)                    \
    F(2, bValidAlarmBits, BYTE)                \
    F(3, wAlarmCount, WORD)                    \
    A(5, wSpecificAlarmCounts, WORD, 8)
KDX_WIRE_STRUCTURE(ALARM_STRUCTURE, 21)

// Sense bus parameters (0x65) of one bus and target.
#define KDX_WIRE_MEMBERS_SENSE_BUS_PARAMETERS(F, A)  \
    F(0, boxInquiryData, BOX_INQUIRY_DATA)           \
    F(36, bInquiryValid, BYTE)                       \
    F(37, dwInstalledDriveMap, DWORD)                \
    A(41, wHotPlugCount, WORD, 32)                   \
    F(105, bPhysicalBox, BYTE)                       \
    F(106, reserved3, RESERVED)                      \
    F(107, alarmData, ALARM_STRUCTURE)               \
    F(128, wConnectionFlags, WORD)                   \
    F(130, bSCSIDeviceRevision, BYTE)                \
    F(131, bFanStatus, BYTE)                         \
    A(132, bMoreInquiryData, BYTE, 64)               \
    F(196, dwSCSIDeviceType, DWORD)                  \
    F(200, dwBusMap, DWORD)                          \
    F(204, dwInterruptCount, DWORD)                  \
    F(208, dwUltraBusFaults, DWORD)                  \
    F(212, bSCSIInitiatorID, BYTE)                   \
    F(213, bSCSITargetID, BYTE)                      \
    A(214, sPhysicalPort, CHAR, 2)                   \
    A(216, pbBigInstalledDriveMap, BYTE, 16)         \
    A(232, pbBigBusMap, BYTE, 16)                    \
    A(248, pbBigBoxMap, BYTE, 16)                    \
    F(264, bInstalledBoxMap, BYTE)                   \
    F(265, bMoreConnectionFlags, BYTE)               \
    F(266, bBayCount, BYTE)                          \
    F(267, bExpanderCount, BYTE)                     \
    A(268, sChassisSerialNumber, CHAR, 40)           \
    F(308, dwFastBusFaults, DWORD)                   \
    F(312, dwUltra2BusFaults, DWORD)                 \
    F(316, dwUltra3BusFaults, DWORD)                 \
    F(320, dwUltra320BusFaults, DWORD)               \
    F(324, bSEPCount, BYTE)                          \
    A(325, bSEPDeviceTypes, BYTE, 16)                \
    A(341, wSEPDeviceNumbers, WORD, 16)              \
    A(373, wExpanderDeviceNumbers, WORD, 16)         \
    F(405, wOffsetToExtendedInstalledDriveMap, WORD) \
    F(407, wOffsetToExtendedBusMap, WORD)            \
    F(409, wOffsetToExtendedBoxMap, WORD)            \
    F(411, reserved2, RESERVED)                      \
    F(412, dwTotalStructureLength, DWORD)            \
    F(416, wOffsetToElementTypeModules, WORD)        \
    F(418, wMaximumPhysicalDevicesSupported, WORD)   \
    F(420, bIOModulePresentMap, BYTE)                \
    F(421, bActiveIOModuleNumber, BYTE)              \
    F(422, bIOModuleFailureMap, BYTE)                \
    F(423, bRedundantPathPresentMap, BYTE)           \
    F(424, bRedundantPathFailureMap, BYTE)           \
    F(425, bActivePathNumber, BYTE)                  \
    A(426, sMultiPathPort1, CHAR, 2)                 \
    A(428, sMultiPathPort2, CHAR, 2)                 \
    A(430, sMultiPathPort3, CHAR, 2)                 \
    A(432, sMultiPathPort4, CHAR, 2)                 \
    A(434, sMultiPathPort5, CHAR, 2)                 \
    A(436, sMultiPathPort6, CHAR, 2)                 \
    A(438, sMultiPathPort7, CHAR, 2)                 \
    A(440, sMultiPathPort8, CHAR, 2)                 \
    F(442, bMultiPathBox1, BYTE)                     \
    F(443, bMultiPathBox2, BYTE)                     \
    F(444, bMultiPathBox3, BYTE)                     \
    F(445, bMultiPathBox4, BYTE)                     \
    F(446, bMultiPathBox5, BYTE)                     \
    F(447, bMultiPathBox6, BYTE)                     \
    F(448, bMultiPathBox7, BYTE)                     \
    F(449, bMultiPathBox8, BYTE)                     \
    A(450, pbZonedInEnclosureBayMap, BYTE, 32)       \
    F(482, dwFixedStructureLength, DWORD)            \
    A(486, wBigHotPlugCount, WORD, 256)              \
    A(998, reserved1, RESERVED, 26)
KDX_WIRE_STRUCTURE(SENSE_BUS_PARAMETERS, 1024)

// Sense external box parameters (0x67).
#define KDX_WIRE_MEMBERS_EXTERNAL_BOX_PARAMETERS(F, A) \
    A(0, bFanStatus, BYTE, 8)                          \
    A(8, bPowerSupplyStatus, BYTE, 8)                  \
    A(16, bVoltageRegulatorModuleStatus, BYTE, 8)      \
    F(24, bTemperatureTripPoint, BYTE)                 \
    F(25, bTemperatureAlarmPoint, BYTE)                \
    F(26, bTemperatureHysteresis, BYTE)                \
    F(27, reserved2, RESERVED)                         \
    A(28, wTemperatureSensorStatus, WORD, 8)           \
    F(44, boxInquiryData, BOX_INQUIRY_DATA)            \
    A(80, reserved1, RESERVED, 432)
KDX_WIRE_STRUCTURE(EXTERNAL_BOX_PARAMETERS, 512)

// Standard inquiry response of a device.
#define KDX_WIRE_MEMBERS_SCSI_STANDARD_INQUIRY_DATA(F, A) \
    F(0, deviceInfo, SCSI_DEVICE_INFO)                    \
    A(8, sVendorID, CHAR, 8)                              \
    A(16, sProductID, CHAR, 16)                           \
    A(32, sProductRevisionLevel, CHAR, 4)                 \
    A(36, bVendorSpecific1, BYTE, 8)                      \
    A(44, bVendorSpecific2, BYTE, 12)                     \
    A(56, reserved, RESERVED, 200)
KDX_WIRE_STRUCTURE(SCSI_STANDARD_INQUIRY_DATA, 256)

// Device-information inquiry page of a device.
#define KDX_WIRE_MEMBERS_SCSI_DEVICE_INFORMATION(F, A) \
    F(0, bDeviceType, BYTE)                            \
    F(1, bPageCode, BYTE)                              \
    F(2, reserved2, RESERVED)                          \
    F(3, bPageLength, BYTE)                            \
    A(4, sSerialNumber, CHAR, 64)                      \
    A(68, reserved1, RESERVED, 188)
KDX_WIRE_STRUCTURE(SCSI_DEVICE_INFORMATION, 256)

// The vendor's own inquiry page of a device.
#define KDX_WIRE_MEMBERS_SCSI_TESSAL_INQUIRY_DATA(F, A) \
    F(0, deviceInfo, SCSI_DEVICE_INFO)                  \
    A(8, sVendorID, CHAR, 8)                            \
    A(16, sProductID, CHAR, 16)                         \
    A(32, sProductRevisionLevel, CHAR, 4)               \
    A(36, reserved, RESERVED, 220)
KDX_WIRE_STRUCTURE(SCSI_TESSAL_INQUIRY_DATA, 256)

// Pass-through special inquiry (0x92): three inquiries of a device behind the controller.
#define KDX_WIRE_MEMBERS_PASS_THROUGH_SPECIAL_INQUIRY(F, A)          \
    F(0, dwNumberInquiryCommands, DWORD)                             \
    F(4, bInquiryCAMStatus, BYTE)                                    \
    F(5, bInquirySCSIStatus, BYTE)                                   \
    F(6, bInquirySenseErrorCode, BYTE)                               \
    F(7, bInquirySenseKey, BYTE)                                     \
    F(8, dwInquirySenseInfo, DWORD)                                  \
    F(12, bInquiryAdditionalSenseCode, BYTE)                         \
    F(13, bInquiryAdditionalSenseCodeQualifier, BYTE)                \
    F(14, standardInquiryResponse, SCSI_STANDARD_INQUIRY_DATA)       \
    F(270, bDeviceInformationPageCAMStatus, BYTE)                    \
    F(271, bDeviceInformationPageSCSIStatus, BYTE)                   \
    F(272, bDeviceInformationPageSenseErrorCode, BYTE)               \
    F(273, bDeviceInformationPageSenseKey, BYTE)                     \
    F(274, dwDeviceInformationPageSenseInfo, DWORD)                  \
    F(278, bDeviceInformationPageAdditionalSenseCode, BYTE)          \
    F(279, bDeviceInformationPageAdditionalSenseCodeQualifier, BYTE) \
    F(280, deviceInformationResponse, SCSI_DEVICE_INFORMATION)       \
    F(536, bTessalInquiryPageCAMStatus, BYTE)                        \
    F(537, bTessalInquiryPageSCSIStatus, BYTE)                       \
    F(538, bTessalInquiryPageSenseErrorCode, BYTE)                   \
    F(539, bTessalInquiryPageSenseKey, BYTE)                         \
    F(540, dwTessalInquiryPageSenseInfo, DWORD)                      \
    F(544, bTessalInquiryPageAdditionalSenseCode, BYTE)              \
    F(545, bTessalInquiryPageAdditionalSenseCodeQualifier, BYTE)     \
    F(546, tessalInquiryResponse, SCSI_TESSAL_INQUIRY_DATA)
KDX_WIRE_STRUCTURE(PASS_THROUGH_SPECIAL_INQUIRY, 802)
