// Drive maps bound to a map field of a controller structure. The field has a
// 32-drive form, a 16-byte big form and an extended form located through an
// offset field, or some of them; the controller's drive count picks the form.
// Up to 128 physical drives a physical map uses the big form; the 32-drive
// form of a physical map is only ever cleared.
#pragma once

#include <cstring>

#include "commands/drivemap.h"
#include "commands/drivemaptemplatebase.h"
#include "commands/ports/bmicdevice.h"
#include "commands/structures/layout_limits.h"

namespace DriveMapFields {

// OffsetFieldValue gathers the field into 64 bits, so more than 8 bytes would lose the high ones.
// A width of 0 must stay out too: in the base class it marks a fixed form.
constexpr bool isOffsetFieldWidth(unsigned int width) { return width == 1 || width == 2 || width == 4 || width == 8; }

// Left without a definition, so a template given a buffer type other than a copy_ptr fails to
// compile instead of being measured wrongly.
template <class Buffer>
struct StructureOf;

template <class S>
struct StructureOf<Common::copy_ptr<S>> {
    typedef S type;
};

// Compile-time bounds check against the structure behind the buffer, not against the buffer's
// run-time size. A field at offset 16 with 16 bytes needs a structure of at least 32 bytes.
template <class Buffer, unsigned int Offset, unsigned int Length>
constexpr bool fitsStructure() {
    return Offset + Length <= sizeof(typename StructureOf<Buffer>::type);
}

}  // namespace DriveMapFields

// For structures that have all three forms. Reading and writing go through the big form or the
// extended form; the 32-drive position matters here just for clearing.
template <class Buffer, unsigned int MapOffset, unsigned int MapLength, unsigned int BigMapOffset,
          unsigned int BigMapLength, unsigned int OffsetFieldOffset, unsigned int OffsetFieldWidth>
class PhysicalDriveDriveMapTemplate3 : public DriveMapTemplateBase<Buffer> {
    // WriteToPreProcess clears at these positions without a check of its own. It relies on these
    // asserts together with WriteTo refusing buffers shorter than the structure.
    static_assert(DriveMapFields::fitsStructure<Buffer, MapOffset, MapLength>(), "32-drive map inside");
    static_assert(DriveMapFields::fitsStructure<Buffer, BigMapOffset, BigMapLength>(), "big map inside");
    static_assert(DriveMapFields::fitsStructure<Buffer, OffsetFieldOffset, OffsetFieldWidth>(), "offset field inside");
    static_assert(DriveMapFields::isOffsetFieldWidth(OffsetFieldWidth), "offset field width");

public:
    // The order matters: InitializeContext sets the position and length, InitializeDriveMap
    // prepares bytes of that length, and ReadFrom fills them. The result of ReadFrom is dropped,
    // so a map that the buffer does not hold simply comes out clear.
    PhysicalDriveDriveMapTemplate3(const BMICDevice& device, const Buffer& buffer) {
        InitializeContext(device);
        this->InitializeDriveMap();
        this->ReadFrom(buffer);
    }

    explicit PhysicalDriveDriveMapTemplate3(const BMICDevice& device) {
        InitializeContext(device);
        this->InitializeDriveMap();
    }

    // The map's drives in this controller's form; bytes the form lacks are clear.
    PhysicalDriveDriveMapTemplate3(const BMICDevice& device, const DriveMap& map) : DriveMapTemplateBase<Buffer>(map) {
        // The length of the given map has to be saved first, because InitializeContext overwrites
        // it and Resize needs it to know how many old bytes may be copied. Going from 16 to 32
        // bytes keeps 16 and leaves 16 clear; going from 32 to 16 drops the drives from 128 up.
        const unsigned int given = this->length;
        InitializeContext(device);
        this->Resize(given);
    }

    PhysicalDriveDriveMapTemplate3(const PhysicalDriveDriveMapTemplate3& other) : DriveMapTemplateBase<Buffer>(other) {}
    ~PhysicalDriveDriveMapTemplate3() override {}

    // Above the fixed limit the length is rounded up to whole bytes, so 129 drives take (129 + 7)
    // / 8 = 17 bytes. At or below the limit UseExtendedFormAbove changes nothing, and the big form
    // is set with its bytes kept in order, without integer conversion.
    void InitializeContext(const BMICDevice& device) {
        if (!this->UseExtendedFormAbove(device.maxPhysicalUnits(), LayoutLimits::FIXED_PHYSICAL_DRIVES,
                                        OffsetFieldOffset, OffsetFieldWidth))
            this->UseFixedForm(BigMapOffset, BigMapLength, false);
    }

    // WriteTo calls this before it copies the map in, so clearing cannot wipe the new bytes. The
    // big form is cleared only when the extended form is in use; otherwise it is the destination
    // itself. A reader of an older form then finds no drives rather than stale ones.
    void WriteToPreProcess(unsigned char* buf) const override {
        this->Clear(buf, MapOffset, MapLength);
        if (this->offsetFieldWidth != 0) this->Clear(buf, BigMapOffset, BigMapLength);
    }
};

// For structures with a big form and an offset field but no 32-drive form, which leaves one form
// fewer to clear on a write.
template <class Buffer, unsigned int BigMapOffset, unsigned int BigMapLength, unsigned int OffsetFieldOffset,
          unsigned int OffsetFieldWidth>
class PhysicalDriveDriveMapTemplate2 : public DriveMapTemplateBase<Buffer> {
    static_assert(DriveMapFields::fitsStructure<Buffer, BigMapOffset, BigMapLength>(), "big map inside");
    static_assert(DriveMapFields::fitsStructure<Buffer, OffsetFieldOffset, OffsetFieldWidth>(), "offset field inside");
    static_assert(DriveMapFields::isOffsetFieldWidth(OffsetFieldWidth), "offset field width");

public:
    PhysicalDriveDriveMapTemplate2(const BMICDevice& device, const Buffer& buffer) {
        InitializeContext(device);
        this->InitializeDriveMap();
        this->ReadFrom(buffer);
    }
    ~PhysicalDriveDriveMapTemplate2() override {}

    // Has to run before InitializeDriveMap, which depends on the length chosen here.
    void InitializeContext(const BMICDevice& device) {
        if (!this->UseExtendedFormAbove(device.maxPhysicalUnits(), LayoutLimits::FIXED_PHYSICAL_DRIVES,
                                        OffsetFieldOffset, OffsetFieldWidth))
            this->UseFixedForm(BigMapOffset, BigMapLength, false);
    }

    void WriteToPreProcess(unsigned char* buf) const override {
        // A non-zero width means that the map went to the extended place, so the big form must not
        // keep old drives.
        if (this->offsetFieldWidth != 0) this->Clear(buf, BigMapOffset, BigMapLength);
    }
};

// Only controllers above 128 physical drives have this map; others get an
// empty one.
template <class Buffer, unsigned int OffsetFieldOffset, unsigned int OffsetFieldWidth>
class PhysicalDriveDriveMapTemplate1 : public DriveMapTemplateBase<Buffer> {
    static_assert(DriveMapFields::fitsStructure<Buffer, OffsetFieldOffset, OffsetFieldWidth>(), "offset field inside");
    static_assert(DriveMapFields::isOffsetFieldWidth(OffsetFieldWidth), "offset field width");

public:
    PhysicalDriveDriveMapTemplate1(const BMICDevice& device, const Buffer& buffer) {
        InitializeContext(device);
        this->InitializeDriveMap();
        this->ReadFrom(buffer);
    }
    ~PhysicalDriveDriveMapTemplate1() override {}

    void InitializeContext(const BMICDevice& device) {
        // The result is ignored because there is no fixed form to fall back on: at or below the
        // limit the layout stays as the base constructor left it.
        this->UseExtendedFormAbove(device.maxPhysicalUnits(), LayoutLimits::FIXED_PHYSICAL_DRIVES, OffsetFieldOffset,
                                   OffsetFieldWidth);
    }

    // There is no older form to clear, but the base declares this pure virtual, so the class needs
    // a body to be usable.
    void WriteToPreProcess(unsigned char*) const override {}
};

// The logical counterpart: the choice rests on the controller's logical drive count, and the
// fallback is the 32-drive form, which is really read and written here.
template <class Buffer, unsigned int MapOffset, unsigned int MapLength, unsigned int OffsetFieldOffset,
          unsigned int OffsetFieldWidth>
class LogicalDriveDriveMapTemplate2 : public DriveMapTemplateBase<Buffer> {
    static_assert(DriveMapFields::fitsStructure<Buffer, MapOffset, MapLength>(), "32-drive map inside");
    static_assert(DriveMapFields::fitsStructure<Buffer, OffsetFieldOffset, OffsetFieldWidth>(), "offset field inside");
    static_assert(DriveMapFields::isOffsetFieldWidth(OffsetFieldWidth), "offset field width");

public:
    LogicalDriveDriveMapTemplate2(const BMICDevice& device, const Buffer& buffer) {
        InitializeContext(device);
        this->InitializeDriveMap();
        this->ReadFrom(buffer);
    }

    // For building a map to be written later: the layout fits the device, and no buffer is read.
    explicit LogicalDriveDriveMapTemplate2(const BMICDevice& device) {
        InitializeContext(device);
        this->InitializeDriveMap();
    }

    // The 32-logical-drive form, clear, for holders that have no device yet.
    LogicalDriveDriveMapTemplate2() {
        InitializeContext();
        this->InitializeDriveMap();
    }

    LogicalDriveDriveMapTemplate2(const LogicalDriveDriveMapTemplate2& other) : DriveMapTemplateBase<Buffer>(other) {}
    LogicalDriveDriveMapTemplate2& operator=(const LogicalDriveDriveMapTemplate2& other) {
        DriveMapTemplateBase<Buffer>::operator=(other);
        return *this;
    }
    ~LogicalDriveDriveMapTemplate2() override {}

    // The fallback is the overload without a device, so a small controller and a holder without a
    // device get the same layout.
    void InitializeContext(const BMICDevice& device) {
        if (!this->UseExtendedFormAbove(device.maxLogicalUnits(), LayoutLimits::FIXED_LOGICAL_DRIVES, OffsetFieldOffset,
                                        OffsetFieldWidth))
            InitializeContext();
    }

    // Unlike the physical maps' big form, this one is marked for endian conversion, as it is held
    // as an integer and not as a row of bytes. The extended form turns that mark off again.
    void InitializeContext() { this->UseFixedForm(MapOffset, MapLength, true); }

    void WriteToPreProcess(unsigned char* buf) const override {
        // In the fixed form this position is where the map itself goes, so it is cleared only when
        // the extended form replaces it.
        if (this->offsetFieldWidth != 0) this->Clear(buf, MapOffset, MapLength);
    }
};
