// One value per drive, bound to an array member of a controller structure.
// The array has a fixed form (32 or 128 entries, in some structures 256), a
// big 128-entry form, and an extended form located through an offset field
// with one element per drive the controller supports, or some of them. The
// controller's drive count picks the form; extended elements may be wider.
// Elements are copied byte for byte and keep the buffer's byte order.
#pragma once

#include <cstring>

#include "commands/drivemapfieldtemplates.h"
#include "commands/drivemaptemplatebase.h"
#include "commands/structures/layout_limits.h"
#include "common/ctlany.h"
#include "commands/ports/bmicdevice.h"

// Forms: 1 = extended only; 2 = the array at ArrayOffset and the extended one;
// 3 = a 32-entry array at ArrayOffset that is only ever cleared, the big array
// and the extended one.
template <class Buffer, bool PhysicalDrives, unsigned int Forms, unsigned int FixedWidth, unsigned int ExtendedWidth,
          unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int BigArrayOffset, unsigned int BigArrayLength,
          unsigned int OffsetFieldOffset, unsigned int OffsetFieldWidth>
class PerDriveArrayTemplate : public DriveMapTemplateBase<Buffer> {
    static_assert(Forms >= 1 && Forms <= 3, "one to three forms");
    // ArrayLength and BigArrayLength are byte lengths, not entry counts. Templates that lack one
    // of these arrays pass 0 for both its offset and its length.
    static_assert(DriveMapFields::fitsStructure<Buffer, ArrayOffset, ArrayLength>(), "fixed array inside");
    static_assert(DriveMapFields::fitsStructure<Buffer, BigArrayOffset, BigArrayLength>(), "big array inside");
    static_assert(DriveMapFields::fitsStructure<Buffer, OffsetFieldOffset, OffsetFieldWidth>(), "offset field inside");
    static_assert(DriveMapFields::isOffsetFieldWidth(OffsetFieldWidth), "offset field width");

public:
    // The width of an element of the fixed forms, and the most drives a controller using them has.
    static constexpr unsigned int fixedElementWidth = FixedWidth;
    // The limit is inclusive: a controller with exactly this many drives still uses a fixed form,
    // and one drive more moves it to the extended form.
    static constexpr unsigned int fixedFormDrives =
        PhysicalDrives ? LayoutLimits::FIXED_PHYSICAL_DRIVES : LayoutLimits::FIXED_LOGICAL_DRIVES;

    // The form has to be chosen before the map is initialized and read, because it decides where
    // the elements lie in the buffer and how many bytes they take. The this-> prefix is needed
    // since the base class depends on a template parameter.
    PerDriveArrayTemplate(const BMICDevice& device, const Buffer& buffer) {
        InitializeContext(device);
        this->InitializeDriveMap();
        this->ReadFrom(buffer);
    }
    ~PerDriveArrayTemplate() override {}

    void InitializeContext(const BMICDevice& device) {
        // The drive count comes from the device, not from the buffer, so the device passed in must
        // be the one the buffer belongs to.
        const unsigned int n = PhysicalDrives ? device.maxPhysicalUnits() : device.maxLogicalUnits();
        // The extended length is computed in bytes: 64 logical drives with 2-byte elements ask for
        // 128. The fixed forms pass the array's whole length instead, whatever the actual drive
        // count. With Forms 1 and a count within the limit no branch applies, and the base keeps
        // the state it started with.
        if (n > fixedFormDrives)
            this->UseExtendedForm(OffsetFieldOffset, OffsetFieldWidth, n * ExtendedWidth);
        else if (Forms == 2)
            this->UseFixedForm(ArrayOffset, ArrayLength, false);
        else if (Forms == 3)
            this->UseFixedForm(BigArrayOffset, BigArrayLength, false);
    }

    // The number of elements.
    unsigned int size() const override { return this->length / elementWidth(); }

    // Zeroes the arrays that the chosen form does not use, so that no old values stay in the
    // structure beside the current ones. The array in use is left alone here, and Forms 1 has no
    // other array to clear.
    void WriteToPreProcess(unsigned char* buf) const override {
        const bool extended = this->offsetFieldWidth != 0;
        if (Forms == 2 && extended) this->Clear(buf, ArrayOffset, ArrayLength);
        if (Forms == 3) {
            // With three forms the 32-entry array goes in either case, since the elements are
            // never taken from it. For a physical array, 128 drives keep the big array and clear
            // just the small one, while 200 drives clear both.
            this->Clear(buf, ArrayOffset, ArrayLength);
            if (extended) this->Clear(buf, BigArrayOffset, BigArrayLength);
        }
    }

protected:
    // A non-zero offset field width is the mark of the extended form, here as in
    // WriteToPreProcess. The width must follow the form because size() divides by it: 128 bytes
    // are 128 elements of a byte array, but 64 once the same array is extended to words.
    unsigned int elementWidth() const { return this->offsetFieldWidth != 0 ? ExtendedWidth : FixedWidth; }

    // Element i of the copy, or null past the end.
    unsigned char* elementBytes(unsigned int i) const {
        // The index is checked in elements and then scaled to bytes, so element 5 of a word array
        // starts at byte 10. The pointer is writable although the method is const: a store through
        // it changes the copy, not the buffer the copy was read from.
        return i < size() ? this->get() + i * elementWidth() : nullptr;
    }

    // Past the end, a scratch element that reads as zero and drops stores.
    template <class Element>
    Element* elementAddress(unsigned int i) const {
        // This is checked when the member is instantiated, so templates whose width changes
        // between forms can still derive from this class as long as they do not use pointer
        // access. A fixed Element type would step wrongly through one of their two forms.
        static_assert(sizeof(Element) == FixedWidth && FixedWidth == ExtendedWidth, "one element width");
        unsigned char* bytes = elementBytes(i);
        if (bytes != nullptr) return reinterpret_cast<Element*>(bytes);
        // There is one scratch element per thread for each instantiation, and it is zeroed again
        // on every miss. Two out-of-range pointers of the same thread can therefore be the same
        // address, and a value stored through one does not last beyond the next miss.
        static thread_local Element outside;
        outside = 0;
        return &outside;
    }

    // A byte in the fixed forms, a word in the extended form; 0 past the end.
    unsigned int elementValue(unsigned int i) const {
        const unsigned char* bytes = elementBytes(i);
        if (bytes == nullptr) return 0;
        // Any width other than 1 is read as two bytes, so this suits arrays of bytes and words but
        // would cut wider elements short.
        if (elementWidth() == 1) return bytes[0];
        unsigned short word;
        // Copying the bytes avoids an aligned access, as the element may start at an odd address.
        // The word is taken in the machine's own order, with no conversion.
        std::memcpy(&word, bytes, sizeof(word));
        return word;
    }
};

// Element of a byte-or-word array: its value, held as an unsigned char in the
// fixed form and an unsigned short in the extended form; assigning stores a
// number into it, cut to the element's width.
class ByteWordElement {
public:
    // Keeps a bare pointer into the map's copy, so the element must not outlive the map it came
    // from. A null place stands for an index past the end; the wide flag still matters then, as it
    // decides the type that value() returns.
    ByteWordElement(unsigned char* place, bool wide) : place(place), wide(wide) {}

    // The type inside the result changes with the form, so a reader has to be ready for both
    // unsigned char and unsigned short. Past the end it is a zero of the type that form uses.
    Common::Any value() const {
        if (wide) {
            unsigned short word = 0;
            if (place != nullptr) std::memcpy(&word, place, sizeof(word));
            return Common::Any(word);
        }
        // The named variable matters: the conditional expression itself has type int, and passing
        // it on directly would put an int into the result instead of an unsigned char.
        const unsigned char byte = place != nullptr ? place[0] : 0;
        return Common::Any(byte);
    }

    // Storing 300 keeps 300 in the extended form but leaves 44 in the fixed form, where just the
    // low byte fits. A store past the end is silently dropped.
    ByteWordElement& operator=(unsigned int number) {
        if (place == nullptr) return *this;
        if (wide) {
            const unsigned short word = static_cast<unsigned short>(number);
            std::memcpy(place, &word, sizeof(word));
        } else {
            place[0] = static_cast<unsigned char>(number);
        }
        return *this;
    }

private:
    // Copying an element copies this pointer, not the value behind it. Assigning one element to
    // another rebinds the left one; to transfer a value, assign a number.
    unsigned char* place;
    bool wide;
};

// Takes Buffer, OffsetFieldOffset and OffsetFieldWidth from the template that uses it, so those
// parameters must keep exactly these names there. AO and AL describe the fixed array, BO and BL
// the big one.
#define KDX_PER_DRIVE_ARRAY_BASE(PHYSICAL, FORMS, FIXED, EXTENDED, AO, AL, BO, BL) \
    PerDriveArrayTemplate<Buffer, PHYSICAL, FORMS, FIXED, EXTENDED, AO, AL, BO, BL, OffsetFieldOffset, OffsetFieldWidth>

// BASE can contain commas because it is passed as a parenthesized macro call, which counts as one
// argument. The expansion ends in the public section, so whatever follows it in a class is public
// too.
#define KDX_PER_DRIVE_ARRAY_COMMON(NAME, BASE)                                     \
    typedef BASE Base;                                                             \
                                                                                   \
public:                                                                            \
    NAME(const BMICDevice& device, const Buffer& buffer) : Base(device, buffer) {} \
    ~NAME() override {}

// The template keyword is required because elementAddress is a member template of a dependent
// base. The operator yields a pointer, so callers dereference it to read or store, and an index
// past the end still gives a usable address.
#define KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(ELEMENT) \
    ELEMENT* operator[](unsigned int i) const { return this->template elementAddress<ELEMENT>(i); }

// One byte per logical drive in both forms, so callers need not know which form is active.
template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int OffsetFieldOffset,
          unsigned int OffsetFieldWidth>
class LogicalDriveByteArrayTemplate2 : public KDX_PER_DRIVE_ARRAY_BASE(false, 2, 1, 1, ArrayOffset, ArrayLength, 0, 0) {
    KDX_PER_DRIVE_ARRAY_COMMON(LogicalDriveByteArrayTemplate2,
                               KDX_PER_DRIVE_ARRAY_BASE(false, 2, 1, 1, ArrayOffset, ArrayLength, 0, 0))
    KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(unsigned char)
};

// Has no fixed array to fall back on: elements are located just for controllers above the fixed
// logical-drive limit.
template <class Buffer, unsigned int OffsetFieldOffset, unsigned int OffsetFieldWidth>
class LogicalDriveWordArrayTemplate1 : public KDX_PER_DRIVE_ARRAY_BASE(false, 1, 2, 2, 0, 0, 0, 0) {
    KDX_PER_DRIVE_ARRAY_COMMON(LogicalDriveWordArrayTemplate1, KDX_PER_DRIVE_ARRAY_BASE(false, 1, 2, 2, 0, 0, 0, 0))
    KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(unsigned short)
};

// Two bytes per drive in both forms, so a fixed array of 32 entries is declared with an
// ArrayLength of 64.
template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int OffsetFieldOffset,
          unsigned int OffsetFieldWidth>
class LogicalDriveWordArrayTemplate2 : public KDX_PER_DRIVE_ARRAY_BASE(false, 2, 2, 2, ArrayOffset, ArrayLength, 0, 0) {
    KDX_PER_DRIVE_ARRAY_COMMON(LogicalDriveWordArrayTemplate2,
                               KDX_PER_DRIVE_ARRAY_BASE(false, 2, 2, 2, ArrayOffset, ArrayLength, 0, 0))
    KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(unsigned short)
};

// Four bytes per drive in both forms; 32 fixed entries need an ArrayLength of 128.
template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int OffsetFieldOffset,
          unsigned int OffsetFieldWidth>
class LogicalDriveDWordArrayTemplate2
    : public KDX_PER_DRIVE_ARRAY_BASE(false, 2, 4, 4, ArrayOffset, ArrayLength, 0, 0) {
    KDX_PER_DRIVE_ARRAY_COMMON(LogicalDriveDWordArrayTemplate2,
                               KDX_PER_DRIVE_ARRAY_BASE(false, 2, 4, 4, ArrayOffset, ArrayLength, 0, 0))
    KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(unsigned int)
};

// Elements widen from one byte to two with the extended form, which no single pointer type can
// cover, so access goes through ByteWordElement.
template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int OffsetFieldOffset,
          unsigned int OffsetFieldWidth>
class LogicalDriveByteWordArrayTemplate2
    : public KDX_PER_DRIVE_ARRAY_BASE(false, 2, 1, 2, ArrayOffset, ArrayLength, 0, 0) {
    KDX_PER_DRIVE_ARRAY_COMMON(LogicalDriveByteWordArrayTemplate2,
                               KDX_PER_DRIVE_ARRAY_BASE(false, 2, 1, 2, ArrayOffset, ArrayLength, 0, 0))
    ByteWordElement operator[](unsigned int i) const {
        // Width 2 occurs in the extended form alone here, so this comparison also tells the
        // element which form it is in.
        return ByteWordElement(this->elementBytes(i), this->elementWidth() == 2);
    }
};

// No element access: readers take size() and the elements at get(), 4 bytes
// wide in the fixed form and 8 in the extended one.
template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int OffsetFieldOffset,
          unsigned int OffsetFieldWidth>
class LogicalDriveDWordQWordArrayTemplate2
    : public KDX_PER_DRIVE_ARRAY_BASE(false, 2, 4, 8, ArrayOffset, ArrayLength, 0, 0) {
    // Pointer access would fail its width check here, as 4 and 8 differ. For 64 drives the
    // extended form spans 512 bytes.
    KDX_PER_DRIVE_ARRAY_COMMON(LogicalDriveDWordQWordArrayTemplate2,
                               KDX_PER_DRIVE_ARRAY_BASE(false, 2, 4, 8, ArrayOffset, ArrayLength, 0, 0))
};

// The physical-drive templates take their count from maxPhysicalUnits() and switch forms at the
// physical limit, so one controller can use fixed logical arrays and extended physical ones at
// once.
template <class Buffer, unsigned int OffsetFieldOffset, unsigned int OffsetFieldWidth>
class PhysicalDriveByteArrayTemplate1 : public KDX_PER_DRIVE_ARRAY_BASE(true, 1, 1, 1, 0, 0, 0, 0) {
    KDX_PER_DRIVE_ARRAY_COMMON(PhysicalDriveByteArrayTemplate1, KDX_PER_DRIVE_ARRAY_BASE(true, 1, 1, 1, 0, 0, 0, 0))
    KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(unsigned char)
};

template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int OffsetFieldOffset,
          unsigned int OffsetFieldWidth>
class PhysicalDriveByteArrayTemplate2 : public KDX_PER_DRIVE_ARRAY_BASE(true, 2, 1, 1, ArrayOffset, ArrayLength, 0, 0) {
    KDX_PER_DRIVE_ARRAY_COMMON(PhysicalDriveByteArrayTemplate2,
                               KDX_PER_DRIVE_ARRAY_BASE(true, 2, 1, 1, ArrayOffset, ArrayLength, 0, 0))
    KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(unsigned char)
};

// As with the other extended-only arrays, a controller within the fixed limit gets no form
// selected.
template <class Buffer, unsigned int OffsetFieldOffset, unsigned int OffsetFieldWidth>
class PhysicalDriveWordArrayTemplate1 : public KDX_PER_DRIVE_ARRAY_BASE(true, 1, 2, 2, 0, 0, 0, 0) {
    KDX_PER_DRIVE_ARRAY_COMMON(PhysicalDriveWordArrayTemplate1, KDX_PER_DRIVE_ARRAY_BASE(true, 1, 2, 2, 0, 0, 0, 0))
    KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(unsigned short)
};

template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int OffsetFieldOffset,
          unsigned int OffsetFieldWidth>
class PhysicalDriveWordArrayTemplate2 : public KDX_PER_DRIVE_ARRAY_BASE(true, 2, 2, 2, ArrayOffset, ArrayLength, 0, 0) {
    KDX_PER_DRIVE_ARRAY_COMMON(PhysicalDriveWordArrayTemplate2,
                               KDX_PER_DRIVE_ARRAY_BASE(true, 2, 2, 2, ArrayOffset, ArrayLength, 0, 0))
    KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(unsigned short)
};

// Elements come from the big array up to the fixed physical limit and from the extended form above
// it; the array at ArrayOffset is never read.
template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int BigArrayOffset,
          unsigned int BigArrayLength, unsigned int OffsetFieldOffset, unsigned int OffsetFieldWidth>
class PhysicalDriveWordArrayTemplate3
    : public KDX_PER_DRIVE_ARRAY_BASE(true, 3, 2, 2, ArrayOffset, ArrayLength, BigArrayOffset, BigArrayLength) {
    KDX_PER_DRIVE_ARRAY_COMMON(PhysicalDriveWordArrayTemplate3,
                               KDX_PER_DRIVE_ARRAY_BASE(true, 3, 2, 2, ArrayOffset, ArrayLength, BigArrayOffset,
                                                        BigArrayLength))
    KDX_PER_DRIVE_ARRAY_POINTER_ACCESS(unsigned short)
};

// Read-only through its operator, which returns a number rather than a place to store into. Bytes
// are widened to the same type as words, and an index past the end gives 0, just like a stored
// zero.
template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int BigArrayOffset,
          unsigned int BigArrayLength, unsigned int OffsetFieldOffset, unsigned int OffsetFieldWidth>
class PhysicalDriveByteByteWordArrayTemplate3
    : public KDX_PER_DRIVE_ARRAY_BASE(true, 3, 1, 2, ArrayOffset, ArrayLength, BigArrayOffset, BigArrayLength) {
    KDX_PER_DRIVE_ARRAY_COMMON(PhysicalDriveByteByteWordArrayTemplate3,
                               KDX_PER_DRIVE_ARRAY_BASE(true, 3, 1, 2, ArrayOffset, ArrayLength, BigArrayOffset,
                                                        BigArrayLength))
    unsigned short operator[](unsigned int i) const { return static_cast<unsigned short>(this->elementValue(i)); }
};

// No element access, as for the logical-drive block numbers.
template <class Buffer, unsigned int ArrayOffset, unsigned int ArrayLength, unsigned int BigArrayOffset,
          unsigned int BigArrayLength, unsigned int OffsetFieldOffset, unsigned int OffsetFieldWidth>
class PhysicalDriveDWordDWordQWordArrayTemplate3
    : public KDX_PER_DRIVE_ARRAY_BASE(true, 3, 4, 8, ArrayOffset, ArrayLength, BigArrayOffset, BigArrayLength) {
    // Readers have to step by 4 bytes in the big array and by 8 in the extended form; size()
    // already allows for the difference.
    KDX_PER_DRIVE_ARRAY_COMMON(PhysicalDriveDWordDWordQWordArrayTemplate3,
                               KDX_PER_DRIVE_ARRAY_BASE(true, 3, 4, 8, ArrayOffset, ArrayLength, BigArrayOffset,
                                                        BigArrayLength))
};

#undef KDX_PER_DRIVE_ARRAY_POINTER_ACCESS
#undef KDX_PER_DRIVE_ARRAY_COMMON
#undef KDX_PER_DRIVE_ARRAY_BASE
