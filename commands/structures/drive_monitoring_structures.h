// Controller wire structures: MNP drive monitoring.
#pragma once

#include "commands/structures/wire_layout.h"

// Sense MNP statistics (0xA0) of one physical drive.
#define KDX_WIRE_MEMBERS_SENSE_MNP_STATISTICS(F, A) \
    A(0, bSerialNumber, CHAR, 20)                   \
    A(20, bFirmwareRevision, CHAR, 8)               \
    A(28, bProductRevision, CHAR, 40)               \
    F(68, dwReferenceTime, DWORD)                   \
    F(72, qwSectorsRead, QWORD)                     \
    F(80, dwReadErrorsHard, DWORD)                  \
    F(84, dwReadErrorsRetryRecovered, DWORD)        \
    F(88, qwReadErrorsECCCorrected, QWORD)          \
    F(96, qwSectorsWritten, QWORD)                  \
    F(104, dwWriteErrorsHard, DWORD)                \
    F(108, dwWriteErrorsRetryRecovered, DWORD)      \
    F(112, qwSeekCount, QWORD)                      \
    F(120, qwSeekErrors, QWORD)                     \
    F(128, dwSpinCycles, DWORD)                     \
    F(132, wSpinUpTime, WORD)                       \
    F(134, wPerformanceTest1, WORD)                 \
    F(136, wPerformanceTest2, WORD)                 \
    F(138, wPerformanceTest3, WORD)                 \
    F(140, wPerformanceTest4, WORD)                 \
    F(142, dwReallocationSectors, DWORD)            \
    F(146, dwReallocatedSectors, DWORD)             \
    F(150, wDRQTimeOuts, WORD)                      \
    F(152, wOtherTimeOuts, WORD)                    \
    F(154, wDriveRebuildCount, WORD)                \
    F(156, wSpinRetries, WORD)                      \
    F(158, wRecoversFailedRead, WORD)               \
    F(160, wRecoversFailedWrite, WORD)              \
    F(162, wFormatErrors, WORD)                     \
    F(164, wSelfTestFailures, WORD)                 \
    F(166, dwNotReadyFailures, DWORD)               \
    F(170, dwRemapAbortFailures, DWORD)             \
    F(174, dwIRQDeglitchCount, DWORD)               \
    F(178, dwBusFaults, DWORD)                      \
    F(182, dwHotPlugCount, DWORD)                   \
    F(186, wTrackRewriteErrors, WORD)               \
    F(188, wWriteErrorsAfterRemap, WORD)            \
    A(190, bBackgroundFirmwareRevision, BYTE, 8)    \
    F(198, wMediaFailures, WORD)                    \
    F(200, wHardwareErrors, WORD)                   \
    F(202, wAbortedCommandFailures, WORD)           \
    F(204, wSpinUpFailures, WORD)                   \
    F(206, wBadTargetCount, WORD)                   \
    F(208, dwPredictiveFailureErrors, DWORD)        \
    A(212, reserved, RESERVED, 44)
// Lays out the drive-monitoring records: the counters of a drive, their thresholds, violation
// flags, one control word per statistic, and the status and delay records. The first, second and
// fourth are parallel views of much the same statistics, but offsets and widths differ, so an
// offset from one cannot be used in another: wReadErrorsHard sits at 10 in the control record,
// while dwReadErrorsHard sits at 80 here and at 6 in the thresholds. The thresholds also leave out
// some counters, such as qwSectorsRead and qwSeekCount. Members are packed without gaps, so
// dwReallocationSectors starts at 142, and the reserved tail ends this record at 212 + 44 = 256.
KDX_WIRE_STRUCTURE(SENSE_MNP_STATISTICS, 256)

// Thresholds of the MNP statistics.
#define KDX_WIRE_MEMBERS_SENSE_MNP_THRESHOLDS(F, A) \
    F(0, wThresholdFlags, WORD)                     \
    F(2, dwReferenceTime, DWORD)                    \
    F(6, dwReadErrorsHard, DWORD)                   \
    F(10, dwReadErrorsRetryRecovered, DWORD)        \
    F(14, qwReadErrorsECCCorrected, QWORD)          \
    F(22, dwWriteErrorsHard, DWORD)                 \
    F(26, dwWriteErrorsRetryRecovered, DWORD)       \
    F(30, qwSeekErrors, QWORD)                      \
    F(38, dwSpinCycles, DWORD)                      \
    F(42, wSpinUpTime, WORD)                        \
    F(44, wPerformanceTest1, WORD)                  \
    F(46, wPerformanceTest2, WORD)                  \
    F(48, wPerformanceTest3, WORD)                  \
    F(50, wPerformanceTest4, WORD)                  \
    F(52, dwReallocatedSectors, DWORD)              \
    F(56, wDRQTimeouts, WORD)                       \
    F(58, wOtherTimeOuts, WORD)                     \
    F(60, wDriveRebuildCount, WORD)                 \
    F(62, wSpinRetries, WORD)                       \
    F(64, wRecoversFailedRead, WORD)                \
    F(66, wRecoversFailedWrite, WORD)               \
    F(68, wFormatErrors, WORD)                      \
    F(70, wSelfTestFailures, WORD)                  \
    F(72, dwNotReadyFailures, DWORD)                \
    F(76, dwRemapAbortFailures, DWORD)              \
    F(80, dwIRQDeglitchCount, DWORD)                \
    F(84, dwBusFaults, DWORD)                       \
    F(88, dwHotPlugCount, DWORD)                    \
    F(92, wTrackRewriteErrors, WORD)                \
    F(94, wWriteErrorsAfterRemap, WORD)             \
    F(96, wMediaFailures, WORD)                     \
    F(98, wHardwareErrors, WORD)                    \
    F(100, wAbortedCommandFailures, WORD)           \
    F(102, wSpinUpFailures, WORD)                   \
    F(104, wBadTargetCount, WORD)                   \
    F(106, dwMaxPredictiveFailureErrors, DWORD)     \
    A(110, reserved, RESERVED, 50)
KDX_WIRE_STRUCTURE(SENSE_MNP_THRESHOLDS, 160)

// Sense MNP violations (0xA3): threshold-violation flags per physical drive.
#define KDX_WIRE_MEMBERS_SENSE_MNP_VIOLATIONS(F, A)        \
    A(0, pbThresholdViolationFlags, BYTE, 256)             \
    F(256, wOffsetToExtendedThresholdViolationFlags, WORD) \
    F(258, wMaximumPhysicalDevicesSupported, WORD)         \
    F(260, dwTotalStructureLength, DWORD)                  \
    F(264, dwFixedStructureLength, DWORD)                  \
    A(268, reserved, RESERVED, 244)
KDX_WIRE_STRUCTURE(SENSE_MNP_VIOLATIONS, 512)

// MNP parameter control (0xA4): one control word per statistic.
#define KDX_WIRE_MEMBERS_MNP_PARAMETER_CONTROL(F, A) \
    F(0, wSerialNumber, WORD)                        \
    F(2, wFirmwareRevision, WORD)                    \
    F(4, wProductRevision, WORD)                     \
    F(6, wReferenceTime, WORD)                       \
    F(8, wSectorsRead, WORD)                         \
    F(10, wReadErrorsHard, WORD)                     \
    F(12, wReadErrorsRetryRecovered, WORD)           \
    F(14, wReadErrorsECCCorrected, WORD)             \
    F(16, wSectorsWritten, WORD)                     \
    F(18, wWriteErrorsHard, WORD)                    \
    F(20, wWriteErrorsRetryRecovered, WORD)          \
    F(22, wSeekCount, WORD)                          \
    F(24, wSeekErrors, WORD)                         \
    F(26, wSpinCycles, WORD)                         \
    F(28, wSpinUpTime, WORD)                         \
    F(30, wPerformanceTest1, WORD)                   \
    F(32, wPerformanceTest2, WORD)                   \
    F(34, wPerformanceTest3, WORD)                   \
    F(36, wPerformanceTest4, WORD)                   \
    F(38, wReallocationSects, WORD)                  \
    F(40, wReallocatedSects, WORD)                   \
    F(42, wDRQTimeouts, WORD)                        \
    F(44, wOtherTimeouts, WORD)                      \
    F(46, wDriveRebuildCount, WORD)                  \
    F(48, wSpinRetries, WORD)                        \
    F(50, wRecoversFailedRead, WORD)                 \
    F(52, wRecoversFailedWrite, WORD)                \
    F(54, wFormatErrors, WORD)                       \
    F(56, wSelfTestFailures, WORD)                   \
    F(58, wNotReadyFailures, WORD)                   \
    F(60, wRemapAbortFailures, WORD)                 \
    F(62, wIRQDeglitchCount, WORD)                   \
    F(64, wBusFaults, WORD)                          \
    F(66, wHotPlugCount, WORD)                       \
    F(68, wTrackRewriteErrors, WORD)                 \
    F(70, wWriteErrorsAfterRemap, WORD)              \
    F(72, wBackgroundFirmwareRevision, WORD)         \
    F(74, wMediaFailures, WORD)                      \
    F(76, wHardwareErrors, WORD)                     \
    F(78, wAbortedCommandFailures, WORD)             \
    F(80, wSpinUpFailures, WORD)                     \
    F(82, wBadTargetCount, WORD)                     \
    F(84, wPredictiveFailureErrors, WORD)            \
    A(86, reserved, RESERVED, 42)
KDX_WIRE_STRUCTURE(MNP_PARAMETER_CONTROL, 128)

// Sense MNP status (0x72).
#define KDX_WIRE_MEMBERS_MNP_STATUS(F, A) \
    F(0, wCurrentDrive, WORD)             \
    F(2, wTimerRemaining, WORD)           \
    F(4, wMNPDelay, WORD)                 \
    A(6, reserved, RESERVED, 506)
KDX_WIRE_STRUCTURE(MNP_STATUS, 512)

// Set MNP delay (0x62).
#define KDX_WIRE_MEMBERS_MNP_DELAY(F, A) \
    F(0, wDelay, WORD)                   \
    A(2, reserved, RESERVED, 510)
KDX_WIRE_STRUCTURE(MNP_DELAY, 512)
