// What each simulated write does to the reads cached for its handle. Every
// simulation runs after the write was staged, on a request whose buffer
// reaches every field the simulation reads; cached entries too short for a
// field are left unchanged there.
#pragma once

#include "io/internal/command_cache_state.h"
#include "io/infomgr_abi.h"

// Block write: the cached block read of the same drive becomes the written block.
void bmic30(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Volume-state bypass: the cached logical-drive status reads as "OK".
void bmic52(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Configuration change: sizes recomputed in the request's buffer, drive roles
// marked, the cached configuration and identify data updated.
void bmic54(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Label: identifier and label of the cached identify data.
void bmic57(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Surface-analysis delay into the cached surface status.
void bmic60(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Monitor-and-performance delay into the cached status.
void bmic62(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Controller parameters: the cached parameters become the written ones.
void bmic63(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Redundancy parameters: likewise.
void bmic81(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Cache configuration: percentages recomputed in the request's buffer, which
// then becomes the cached configuration.
void bmicC0(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Server name: the cached name becomes the written one.
void bmicD6(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);
// Media exchange accepted: the cached logical-drive status reads as "OK".
void bmicE0(_CACHE_STATE& state, _INFOMGR_BMIC_REQUEST& request);

// Size fields of a logical-drive configuration, recomputed in place. A stripe
// size or data-drive count of 0 leaves the blocks per drive as they were.
void UpdateLogicalDriveGeometry(uint8_t* configuration, uint32_t length);
// Drives holding data in a logical drive of that layout; 0 when the parity
// groups needed to tell are 0.
uint16_t dataDriveCount(uint16_t faultTolerance, uint16_t assignedDrives, uint8_t distributionMode,
                        uint16_t parityGroups);
// Marks in the cached identify data of every drive whose role changes
// whether it is now a data drive or a spare.
void UpdatePhysicalDriveDataSpareBits(_CACHE_STATE& state, const Common::string& oldConfiguration,
                                      const uint8_t* newConfiguration, uint32_t newLength);
bool isSASController(const _CACHE_STATE& state);
bool isExternalController(const _CACHE_STATE& state);

// The cached read under the opcode with the given detail and unit, or null.
_BMIC_READ_CACHE* cachedRead(_CACHE_STATE& state, uint8_t opcode, uint32_t detail, uint16_t unit);
// The entry's data becomes a copy of the request's buffer.
void takeWrittenBytes(_BMIC_READ_CACHE& entry, const _INFOMGR_BMIC_REQUEST& request);
// The request's buffer and the bytes it holds (0 without a buffer).
uint8_t* requestBytes(const _INFOMGR_BMIC_REQUEST& request);
uint32_t requestLength(const _INFOMGR_BMIC_REQUEST& request);
