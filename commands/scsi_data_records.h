// Caller-owned records that the standard SCSI queries and transfers fill byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Standard inquiry data.
struct _StandardInquiry {
    uint8_t bPeripheral;
    uint8_t bRemovable;
    uint8_t bVersion;
    uint8_t bResponseFormat;
    uint8_t bAdditionalLength;
    uint8_t pbFlags[3];
    char sVendorId[8];
    char sProductId[16];
    char sProductRevision[4];
    uint8_t pbVendorSpecific[20];
    uint8_t pbReserved1[2];
    uint8_t pbVersionDescriptors[16];
    uint8_t pbReserved2[22];
};

// Vital product data page 80h: the unit serial number.
struct _VPD_PAGE_80 {
    uint8_t bPeripheral;
    uint8_t bPageCode;
    uint8_t bReserved;
    uint8_t bPageLength;
    char sSerialNumber[251];
};

// A volume's identifiers taken from the device identification page.
struct _VolumeIdentifier {
    uint8_t pbNaaIdentifier[16];
    uint8_t pbVendorIdentifier[4];
    uint8_t pbReserved[12];
};

// One 512-byte block.
struct _READ_WRITE_512_BUFFER {
    uint8_t pbData[512];
};

#pragma pack(pop)

static_assert(sizeof(_StandardInquiry) == 96, "standard inquiry data");
static_assert(offsetof(_StandardInquiry, sVendorId) == 8, "vendor identification");
static_assert(offsetof(_StandardInquiry, sProductId) == 16, "product identification");
static_assert(offsetof(_StandardInquiry, sProductRevision) == 32, "product revision");
static_assert(offsetof(_StandardInquiry, pbVersionDescriptors) == 58, "version descriptors");
static_assert(sizeof(_VPD_PAGE_80) == 255, "unit serial number page");
static_assert(offsetof(_VPD_PAGE_80, sSerialNumber) == 4, "serial number");
static_assert(sizeof(_VolumeIdentifier) == 32, "volume identifier");
static_assert(offsetof(_VolumeIdentifier, pbVendorIdentifier) == 16, "vendor-specific identifier");
static_assert(sizeof(_READ_WRITE_512_BUFFER) == 512, "one block");
