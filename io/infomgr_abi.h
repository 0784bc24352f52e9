// Calling conventions of the management library libtslimgr.so: entry-point
// types, object classes, codes, records and return codes. Shared by the
// product's binding and the simulated library, so both sides agree byte for
// byte. Records that carry pointers use real pointers and natural alignment;
// the size word passed with them is their sizeof.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// An untyped pointer, so the compiler accepts any object pointer in its place. A class root is
// opened with a null parent; its handle is then the parent for the walk over its children.
typedef void* IMHANDLE;
// Unsigned, so a failure cannot be found by testing for a negative value; compare with the kStatus
// constants instead.
typedef uint32_t IMSTATUS;

// The eleven entry points, in the order the binding looks them up.
typedef IMSTATUS (*PFN_InfoMgrInitStatus)(void);
// On success *outHandle holds a handle that the caller has to give back through the close entry
// point; ClassRoot pairs the two calls.
typedef IMSTATUS (*PFN_InfoMgrOpenObject)(IMHANDLE parent, uint32_t objectClass, IMHANDLE* outHandle,
                                          uintptr_t reserved1, uintptr_t reserved2);
typedef IMSTATUS (*PFN_InfoMgrCloseObject)(IMHANDLE handle);
// A walk starts at index 0 and goes up by one until kStatusNoMoreObjects. Any other status but
// success concerns that index alone, and forEachChild goes on to the next one.
typedef IMSTATUS (*PFN_InfoMgrEnumObject)(IMHANDLE parent, uint32_t enumerationCode, uint32_t index, IMHANDLE* outChild,
                                          uintptr_t reserved1, uintptr_t reserved2);
// *inOutSize goes in as the room in the buffer and comes back as the size of the answer. Success
// alone does not mean a full record: readWholeRecord also refuses an answer whose size is below
// sizeof, such as 2 bytes for the 4-byte device index.
typedef IMSTATUS (*PFN_InfoMgrGetObjectInfo)(IMHANDLE handle, uint32_t infoCode, uint32_t reserved, void* buffer,
                                             uint32_t* inOutSize);
typedef IMSTATUS (*PFN_InfoMgrSetObjectInfo)(IMHANDLE handle, uint32_t setCode, uint32_t reserved, void* buffer,
                                             uint32_t* inOutSize);
// The size word covers the request record alone, for example 56 for a BMIC request; the data and
// sense buffers it points to carry their own lengths inside the record.
typedef IMSTATUS (*PFN_InfoMgrControlObject)(IMHANDLE handle, uint32_t controlCode, uint32_t direction, void* record,
                                             uint32_t* inOutRecordSize, void* reserved1, uint32_t reserved2);
typedef IMSTATUS (*PFN_InfoMgrUnregisterObject)(uint32_t word1);
typedef IMSTATUS (*PFN_InfoMgrRegisterObject)(uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4);
typedef IMSTATUS (*PFN_InfoMgrLockObject)(uint32_t word1, uint32_t word2, uint32_t word3);
typedef IMSTATUS (*PFN_InfoMgrUnlockObject)(uint32_t word1, uint32_t word2, uint32_t word3);

// Event callback registered with set code 0x6003.
typedef void (*PFN_InfoMgrEventCallback)(unsigned long eventClass, void* data, unsigned long length,
                                         unsigned long context);

}  // extern "C"

namespace InfoMgr {

// Without a slash in the name, dlopen searches the loader's library paths instead of opening one
// fixed file.
constexpr const char* kLibraryName = "libtslimgr.so";

// Object classes (InfoMgrOpenObject).
constexpr uint32_t kClassFibreHostBusAdapters = 0x4001;
// Drive enumerations open and close this root and the fibre root before they walk, through
// touchClassRoots.
constexpr uint32_t kClassLocalArrayControllers = 0x4002;

// Enumeration codes (InfoMgrEnumObject).
constexpr uint32_t kEnumHostDevices = 0x8000;
constexpr uint32_t kEnumLogicalDrives = 0x8003;
constexpr uint32_t kEnumPhysicalDrives = 0x8005;
constexpr uint32_t kEnumTapeDrives = 0x8007;
constexpr uint32_t kEnumDiskExtents = 0x8008;
constexpr uint32_t kEnumRemoteDevices = 0xC001;

// Information-record codes (InfoMgrGetObjectInfo).
constexpr uint32_t kInfoHostDevice = 1;
constexpr uint32_t kInfoFibreDevice = 2;
constexpr uint32_t kInfoLogicalDriveAddress = 4;
constexpr uint32_t kInfoRemoteDevice = 6;
constexpr uint32_t kInfoLogicalDriveHostAccess = 7;
constexpr uint32_t kInfoTransferCapabilities = 8;
constexpr uint32_t kInfoDiskExtent = 9;
// The record behind this code is what DeviceIndexEnumeration reads for each child; a child without
// a whole one is left out of the list.
constexpr uint32_t kInfoDeviceIndex = 11;

// Set codes (InfoMgrSetObjectInfo).
constexpr uint32_t kSetRescanScsiBus = 0x6001;
constexpr uint32_t kSetRemoveLogicalDrive = 0x6002;
constexpr uint32_t kSetRegisterEvents = 0x6003;
constexpr uint32_t kSetUnregisterEvents = 0x6004;

// Control codes (InfoMgrControlObject).
constexpr uint32_t kControlBmic = 0x8001;
// With the cache enabled, BMIC and SCSI requests go through their request caches and not straight
// to the library.
constexpr uint32_t kControlScsi = 0x8002;
// InfoMgrControlObject2 has no cache branch for this code, so such a request goes to the library
// even when the cache is enabled.
constexpr uint32_t kControlPassThrough = 0x8005;

// Direction codes (third argument of InfoMgrControlObject).
constexpr uint32_t kDirectionFromDevice = 1;
constexpr uint32_t kDirectionToDevice = 2;
// Counts as a possible change: InfoMgrControlObject2 exempts only kDirectionFromDevice and
// kDirectionExtendedRead from its change note, so a command without data is treated like a write.
constexpr uint32_t kDirectionNone = 3;
// The second of the two directions treated as a plain read. A new read direction has to be added
// to the test in InfoMgrControlObject2, or each use of it is noted as a change.
constexpr uint32_t kDirectionExtendedRead = 0x51;
constexpr uint32_t kDirectionExtendedWrite = 0x52;

// Values inside the records.
constexpr uint32_t kDeviceKindArrayController = 2;   // _INFOMGR_HOST_DEVICE_INFO::dwDeviceKind
constexpr uint16_t kRemoteTypeArrayController = 12;  // _INFOMGR_REMOTE_DEVICE_INFO::wDeviceType
constexpr uint32_t kTransferExtendedModes = 0x2;     // _INFOMGR_TRANSFER_CAPABILITIES::dwFlags
constexpr uint32_t kExtentNameWanted = 1;            // _INFOMGR_DISK_EXTENT_INFO::dwNameFlag

// Return codes.
constexpr IMSTATUS kStatusSuccess = 0;
// The normal end of a walk, not a failure: forEachChild returns on it without clearing its "every
// index listed" result.
constexpr IMSTATUS kStatusNoMoreObjects = 3;
constexpr IMSTATUS kStatusNotSupported = 0x80000000;
// InfoMgrInitStatus answers this itself when its own entry point could not be bound, so callers
// can tell a missing library from a status the library gave.
constexpr IMSTATUS kStatusLibraryMissing = 0x80000003;
// The answer of the other forwarding functions while their entry point is unbound, for instance
// when they are called before InfoMgrInitStatus.
constexpr IMSTATUS kStatusNotBound = 0x80000004;
constexpr IMSTATUS kStatusBufferUnderrun = 0x8000000C;
constexpr IMSTATUS kStatusBufferOverrun = 0x8000000D;

}  // namespace InfoMgr

extern "C" {

// Control code 0x8001.
struct _INFOMGR_BMIC_REQUEST {
    // Three bytes of padding follow, because the next field needs a 4-byte boundary. The request
    // records are not packed, so the order and width of their fields decide the layout.
    uint8_t bOpcode;
    uint32_t dwDetail;
    uint16_t wUnit;
    // The unit ends at byte 10 and an 8-byte pointer needs a multiple of 8, so six padding bytes
    // put this field at 16.
    void* pBuffer;
    // A cached entry answers only when it holds at least this many bytes. With 512 held and 512
    // asked the kept status is replayed; with 256 asked, 256 bytes are copied and the command
    // status becomes kCommandStatusOverrun.
    uint32_t dwBufferLength;
    uint32_t dwTimeout;
    uint8_t* pSenseBuffer;
    // Has to be set again before the record is reused: if 32 bytes were offered and 18 came back,
    // a second call would offer only 18.
    uint32_t dwSenseLength;   // in: bytes available; out: bytes of sense data
    uint8_t bScsiStatus;      // out
    // Together with a SCSI status of 0, the values 0, 2 and 3 mark an outcome the request cache
    // may keep.
    uint16_t wCommandStatus;  // out
    // Ends at byte 52; the pointers' alignment rounds the record up to 56.
    uint32_t dwExtra;
};

// Control code 0x8002.
struct _INFOMGR_SCSI_REQUEST {
    // The command bytes stay in the caller's memory, so they have to remain valid for the whole
    // call.
    uint8_t* pCdb;
    uint8_t bCdbLength;
    void* pBuffer;
    uint32_t dwBufferLength;
    uint32_t dwReserved;
    uint32_t dwTimeout;
    // Sits before the sense pointer here and after the sense length in the BMIC record.
    // ControlRequestReplay::replay reaches the fields by name, so one template serves both layouts
    // as long as the names agree.
    uint8_t bScsiStatus;  // out
    uint8_t* pSenseBuffer;
    uint32_t dwSenseLength;   // in/out
    uint16_t wCommandStatus;  // out
};

// Control code 0x8005: a SCSI request to a bus address behind a controller.
struct _INFOMGR_PASSTHRU_REQUEST {
    // Eight bytes exactly, so the nested request starts on its pointer boundary with no padding: 8
    // + 56 = 64.
    uint8_t bBusAddress[8];
    _INFOMGR_SCSI_REQUEST request;
};

// Set codes 0x6003 and 0x6004.
struct _INFOMGR_EVENT_REGISTRATION {
    uint32_t dwEventClass;
    uint32_t dwPeriodSeconds;
    PFN_InfoMgrEventCallback pfnCallback;
    // The callback takes its context as an unsigned long, which is as wide as this pointer on
    // 64-bit Linux.
    void* pContext;
};

#pragma pack(push, 1)

// Information code 1.
struct _INFOMGR_HOST_DEVICE_INFO {
    // This record and the others in this pack(1) block have no padding, so each offset is the
    // plain sum of the sizes before it. Inserting or widening a field moves everything after it.
    uint32_t dwDeviceKind;    // bus type; 2 = PCI array controller
    uint32_t dwLocationForm;  // 0 full location, 1 slot only
    uint16_t wSlot;
    uint16_t wCabinet;
    uint16_t wCell;
    uint16_t wIOCabinet;
    uint16_t wIOBay;
    uint16_t wIOChassis;
    uint32_t dwEisaSubsystemId;
    uint32_t dwReserved1;
    uint32_t dwBoardId;  // PCI subsystem id
    uint16_t wPciDomain;
    uint8_t bPciBus;
    uint8_t bPciDevice;
    uint8_t bPciFunction;
    // Fills the record from byte 37 up to 616. It has to stay although no field in it is named:
    // the size passed to the library is the sizeof, and a shorter answer is refused.
    uint8_t bReserved2[579];
};

// Information code 2.
struct _INFOMGR_FIBRE_DEVICE_INFO {
    // Kept as single bytes, so the host's byte order does not affect how the name is stored.
    uint8_t bNodeWwn[8];
    uint8_t bPortWwn[8];
    uint8_t bReserved[8];
};

// Information code 4.
struct _INFOMGR_LOGICAL_DRIVE_ADDRESS {
    uint8_t bReserved1;
    // One byte wide, so it can express 0 to 255.
    uint8_t bLogicalDriveNumber;
    uint8_t bReserved2;
};

// Information code 6.
struct _INFOMGR_REMOTE_DEVICE_INFO {
    uint16_t wDeviceType;  // 12 = array controller
    uint8_t bBusType;      // 3 SCSI, 4 fibre
    // Bytes 3 to 10, which puts the product id at the odd offset 11.
    uint8_t bReserved1[8];
    // Read it with an explicit length of 16: a string function that looks for a terminator would
    // run on into the following fields.
    char sProductId[16];  // blank padded, not terminated
    uint8_t bReserved3[5];
    // Sits at 11 + 16 + 5 = 32; check bBusType before using it.
    uint8_t bHbaPort;  // bus type 3 only
    uint8_t bReserved4[43];
};

// Information code 7.
struct _INFOMGR_LOGICAL_DRIVE_HOST_ACCESS {
    char sAccessName[24];
    // Test bit 0 with a mask and not the whole byte, since other bits may be set as well.
    uint8_t bFlags;  // bit 0: in use by the host
    uint8_t bReserved;
};

// Information code 8.
struct _INFOMGR_TRANSFER_CAPABILITIES {
    uint32_t dwReserved1;
    uint32_t dwReserved2;
    // A bit field: the value 3 includes kTransferExtendedModes (3 & 2 = 2), the value 1 does not
    // (1 & 2 = 0).
    uint32_t dwFlags;  // kTransferExtendedModes
};

// Information code 11.
struct _INFOMGR_DEVICE_INDEX {
    // Zero is a value like any other here, so a failed read cannot be recognised from the field;
    // the result of the read has to be checked.
    uint32_t dwDeviceIndex;
};

#pragma pack(pop)

// Information code 9; 64-bit fields on 4-byte boundaries.
#pragma pack(push, 4)
struct _INFOMGR_DISK_EXTENT_INFO {
    uint32_t dwExtentNumber;
    // Starts at byte 4 because of the 4-byte packing. With natural alignment it would move to 8
    // and the record would grow from 536 to 544 bytes.
    uint64_t qwStartBytes;
    uint64_t qwLengthBytes;
    // Has to be set after the record is cleared and before the call. readWholeRecord zeroes the
    // record itself, so a read through it cannot ask for the name.
    uint32_t dwNameFlag;  // caller sets kExtentNameWanted; still set when a name follows
    char sName[512];
};
#pragma pack(pop)

}  // extern "C"

// These checks stop the build when a layout drifts from the library's. They also tie it to 8-byte
// pointers: with 4-byte pointers pBuffer would land at 12 instead of 16.
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, bOpcode) == 0, "BMIC opcode");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, dwDetail) == 4, "BMIC detail");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, wUnit) == 8, "BMIC unit");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, pBuffer) == 16, "BMIC buffer");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, dwBufferLength) == 24, "BMIC length");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, dwTimeout) == 28, "BMIC timeout");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, pSenseBuffer) == 32, "BMIC sense buffer");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, dwSenseLength) == 40, "BMIC sense length");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, bScsiStatus) == 44, "BMIC SCSI status");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, wCommandStatus) == 46, "BMIC command status");
static_assert(offsetof(_INFOMGR_BMIC_REQUEST, dwExtra) == 48, "BMIC extra");
static_assert(sizeof(_INFOMGR_BMIC_REQUEST) == 56, "BMIC record size");

static_assert(offsetof(_INFOMGR_SCSI_REQUEST, pCdb) == 0, "SCSI CDB");
static_assert(offsetof(_INFOMGR_SCSI_REQUEST, bCdbLength) == 8, "SCSI CDB length");
static_assert(offsetof(_INFOMGR_SCSI_REQUEST, pBuffer) == 16, "SCSI buffer");
static_assert(offsetof(_INFOMGR_SCSI_REQUEST, dwBufferLength) == 24, "SCSI length");
static_assert(offsetof(_INFOMGR_SCSI_REQUEST, dwReserved) == 28, "SCSI reserved");
static_assert(offsetof(_INFOMGR_SCSI_REQUEST, dwTimeout) == 32, "SCSI timeout");
static_assert(offsetof(_INFOMGR_SCSI_REQUEST, bScsiStatus) == 36, "SCSI status");
static_assert(offsetof(_INFOMGR_SCSI_REQUEST, pSenseBuffer) == 40, "SCSI sense buffer");
static_assert(offsetof(_INFOMGR_SCSI_REQUEST, dwSenseLength) == 48, "SCSI sense length");
static_assert(offsetof(_INFOMGR_SCSI_REQUEST, wCommandStatus) == 52, "SCSI command status");
// Equal to the BMIC size by coincidence of layout, so the size word cannot tell the two records
// apart; the control code does.
static_assert(sizeof(_INFOMGR_SCSI_REQUEST) == 56, "SCSI record size");

static_assert(offsetof(_INFOMGR_PASSTHRU_REQUEST, bBusAddress) == 0, "pass-through address");
static_assert(offsetof(_INFOMGR_PASSTHRU_REQUEST, request) == 8, "pass-through request");
static_assert(sizeof(_INFOMGR_PASSTHRU_REQUEST) == 64, "pass-through record size");

static_assert(offsetof(_INFOMGR_EVENT_REGISTRATION, dwEventClass) == 0, "event class");
static_assert(offsetof(_INFOMGR_EVENT_REGISTRATION, dwPeriodSeconds) == 4, "event period");
static_assert(offsetof(_INFOMGR_EVENT_REGISTRATION, pfnCallback) == 8, "event callback");
static_assert(offsetof(_INFOMGR_EVENT_REGISTRATION, pContext) == 16, "event context");
static_assert(sizeof(_INFOMGR_EVENT_REGISTRATION) == 24, "event registration size");

static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, dwDeviceKind) == 0, "host device kind");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, dwLocationForm) == 4, "host location form");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, wSlot) == 8, "host slot");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, wCabinet) == 10, "host cabinet");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, wCell) == 12, "host cell");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, wIOCabinet) == 14, "host I/O cabinet");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, wIOBay) == 16, "host I/O bay");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, wIOChassis) == 18, "host I/O chassis");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, dwEisaSubsystemId) == 20, "host EISA id");
// Bytes 24 to 27 before it are dwReserved1, which has no check of its own; this offset covers it.
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, dwBoardId) == 28, "host board id");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, wPciDomain) == 32, "host PCI domain");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, bPciBus) == 34, "host PCI bus");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, bPciDevice) == 35, "host PCI device");
static_assert(offsetof(_INFOMGR_HOST_DEVICE_INFO, bPciFunction) == 36, "host PCI function");
// Offsets alone would miss a change in the reserved tail; the size check catches it.
static_assert(sizeof(_INFOMGR_HOST_DEVICE_INFO) == 616, "host device record size");

static_assert(offsetof(_INFOMGR_FIBRE_DEVICE_INFO, bNodeWwn) == 0, "fibre node WWN");
static_assert(offsetof(_INFOMGR_FIBRE_DEVICE_INFO, bPortWwn) == 8, "fibre port WWN");
static_assert(sizeof(_INFOMGR_FIBRE_DEVICE_INFO) == 24, "fibre record size");

static_assert(offsetof(_INFOMGR_LOGICAL_DRIVE_ADDRESS, bLogicalDriveNumber) == 1, "LD number");
static_assert(sizeof(_INFOMGR_LOGICAL_DRIVE_ADDRESS) == 3, "LD address size");

static_assert(offsetof(_INFOMGR_REMOTE_DEVICE_INFO, wDeviceType) == 0, "remote type");
static_assert(offsetof(_INFOMGR_REMOTE_DEVICE_INFO, bBusType) == 2, "remote bus type");
static_assert(offsetof(_INFOMGR_REMOTE_DEVICE_INFO, sProductId) == 11, "remote product id");
static_assert(offsetof(_INFOMGR_REMOTE_DEVICE_INFO, bHbaPort) == 32, "remote HBA port");
static_assert(sizeof(_INFOMGR_REMOTE_DEVICE_INFO) == 76, "remote record size");

static_assert(offsetof(_INFOMGR_LOGICAL_DRIVE_HOST_ACCESS, sAccessName) == 0, "LD access name");
static_assert(offsetof(_INFOMGR_LOGICAL_DRIVE_HOST_ACCESS, bFlags) == 24, "LD access flags");
static_assert(sizeof(_INFOMGR_LOGICAL_DRIVE_HOST_ACCESS) == 26, "LD access size");

static_assert(offsetof(_INFOMGR_TRANSFER_CAPABILITIES, dwFlags) == 8, "transfer flags");
static_assert(sizeof(_INFOMGR_TRANSFER_CAPABILITIES) == 12, "transfer record size");

static_assert(sizeof(_INFOMGR_DEVICE_INDEX) == 4, "device index size");

static_assert(offsetof(_INFOMGR_DISK_EXTENT_INFO, dwExtentNumber) == 0, "extent number");
static_assert(offsetof(_INFOMGR_DISK_EXTENT_INFO, qwStartBytes) == 4, "extent start");
static_assert(offsetof(_INFOMGR_DISK_EXTENT_INFO, qwLengthBytes) == 12, "extent length");
static_assert(offsetof(_INFOMGR_DISK_EXTENT_INFO, dwNameFlag) == 20, "extent name flag");
static_assert(offsetof(_INFOMGR_DISK_EXTENT_INFO, sName) == 24, "extent name");
// 24 bytes of fixed fields plus the 512-byte name.
static_assert(sizeof(_INFOMGR_DISK_EXTENT_INFO) == 536, "extent record size");
