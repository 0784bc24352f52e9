// Sets of drive numbers held as bit maps in the controller's own bit order:
// drive n is bit n mod 8 of byte n / 8.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/byteorder.h"
#include "common/ctlcopyptr.h"
#include "commands/ports/bmicdevice.h"
#include "commands/structures/layout_limits.h"

class DriveMap {
public:
    DriveMap() : bytes(nullptr, 0), offset(0), length(0), convertEndian(true), offsetFieldWidth(0) {}

    DriveMap(const DriveMap& other)
        : bytes(other.bytes),
          offset(other.offset),
          length(other.length),
          convertEndian(other.convertEndian),
          offsetFieldWidth(other.offsetFieldWidth) {}

    DriveMap& operator=(const DriveMap& other) {
        if (this == &other) return *this;
        bytes = other.bytes;
        offset = other.offset;
        length = other.length;
        convertEndian = other.convertEndian;
        offsetFieldWidth = other.offsetFieldWidth;
        return *this;
    }

    virtual ~DriveMap() {}

    virtual unsigned int size() const { return length * 8; }

    bool test(unsigned int i) const {
        if (i >= length * 8) return false;
        return (get()[i >> 3] & (1u << (i % 8))) != 0;
    }

    DriveMap& set(unsigned int i, bool value) {
        if (i >= length * 8) return *this;
        const unsigned char mask = static_cast<unsigned char>(1u << (i % 8));
        if (value)
            get()[i >> 3] |= mask;
        else
            get()[i >> 3] &= static_cast<unsigned char>(~mask);
        return *this;
    }

    DriveMap& reset(unsigned int i) { return set(i, false); }

    DriveMap& reset() {
        if (length != 0) std::memset(get(), 0, length);
        return *this;
    }

    // The first drive the map holds at or after `from`, or the number of bits when none: a walk
    // over the drives that skips eight empty bytes at a time (a map holds 8,192 bits).
    unsigned int next(unsigned int from) const {
        const unsigned int bits = length * 8;
        if (from >= bits) return bits;
        const unsigned char* map = get();
        unsigned int byte = from >> 3;
        const unsigned int first = map[byte] & (0xFFu << (from & 7));
        if (first != 0) return byte * 8 + static_cast<unsigned int>(__builtin_ctz(first));
        for (++byte; byte + 8 <= length; byte += 8) {
            const std::uint64_t word = wordAt(map + byte);
            if (word != 0) return byte * 8 + static_cast<unsigned int>(__builtin_ctzll(word));
        }
        for (; byte < length; ++byte)
            if (map[byte] != 0) return byte * 8 + static_cast<unsigned int>(__builtin_ctz(map[byte]));
        return bits;
    }

    // The first drive the map holds after drive `n`, or the number of bits when none.
    unsigned int after(unsigned int n) const { return next(n + 1); }

    // Calls visit(n) for each drive n the map holds, in order.
    template <class Visit>
    void forEach(Visit visit) const {
        const unsigned int bits = length * 8;
        for (unsigned int n = next(0); n < bits; n = after(n)) visit(n);
    }

    unsigned int count() const {
        const unsigned char* map = get();
        unsigned int set = 0, byte = 0;
        for (; byte + 8 <= length; byte += 8) set += bitsIn(wordAt(map + byte));
        for (; byte < length; ++byte) set += bitsIn(map[byte]);
        return set;
    }

    unsigned char* get() const { return bytes.get(); }

    // Complements this map itself.
    DriveMap& operator~() {
        for (unsigned int i = 0; i < length; ++i) get()[i] = static_cast<unsigned char>(~get()[i]);
        return *this;
    }

    DriveMap& operator|=(const DriveMap& other) {
        const unsigned int common = length < other.length ? length : other.length;
        for (unsigned int i = 0; i < common; ++i) get()[i] |= other.get()[i];
        return *this;
    }

    DriveMap& operator&=(const DriveMap& other) {
        const unsigned int common = length < other.length ? length : other.length;
        for (unsigned int i = 0; i < common; ++i) get()[i] &= other.get()[i];
        return *this;
    }

    // Only the drives count: where the map lies in a buffer does not.
    bool operator==(const DriveMap& other) const {
        return length == other.length && (length == 0 || std::memcmp(get(), other.get(), length) == 0);
    }

    // The caller guarantees length bytes at the address.
    void ReadFrom(const unsigned char* source) const { CopyData(source, get()); }
    void WriteTo(unsigned char* target) const { CopyData(get(), target); }

    // Maps of 2, 4 or 8 bytes may travel as one little-endian integer.
    void CopyData(const unsigned char* source, unsigned char* target) const {
        if (convertEndian && length == 2)
            CopyInteger<std::uint16_t>(source, target);
        else if (convertEndian && length == 4)
            CopyInteger<std::uint32_t>(source, target);
        else if (convertEndian && length == 8)
            CopyInteger<std::uint64_t>(source, target);
        else if (length != 0)
            std::memmove(target, source, length);
    }

    // A new all-clear buffer of length bytes.
    void InitializeDriveMap() {
        unsigned char* fresh = length != 0 ? new unsigned char[length]() : nullptr;
        bytes = Common::copy_ptr<unsigned char>(fresh, length);
    }

protected:
    Common::copy_ptr<unsigned char> bytes;
    std::uint32_t offset;
    std::uint32_t length;
    bool convertEndian;
    std::uint8_t offsetFieldWidth;

private:
    template <class Integer>
    static void CopyInteger(const unsigned char* source, unsigned char* target) {
        Integer value;
        std::memcpy(&value, source, sizeof(value));
        value = ConvertValueToLittleEndian<Integer>(value);
        std::memcpy(target, &value, sizeof(value));
    }

    // Eight bytes of the map as one word whose bit k is drive k of the eight, on any host.
    static std::uint64_t wordAt(const unsigned char* eight) {
        std::uint64_t word = 0;
        for (unsigned int i = 0; i < 8; ++i) word |= static_cast<std::uint64_t>(eight[i]) << (8 * i);
        return word;
    }

    // Counted in the word itself: the compiler's own count is a call on processors it may not assume.
    static unsigned int bitsIn(std::uint64_t word) {
        word -= (word >> 1) & 0x5555555555555555ull;
        word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
        word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<unsigned int>((word * 0x0101010101010101ull) >> 56);
    }
};

// One bit per logical drive of a controller: 32 drives unless it supports more.
class LogicalDriveMap : public DriveMap {
public:
    LogicalDriveMap() {
        InitializeContext();
        InitializeDriveMap();
    }

    explicit LogicalDriveMap(const BMICDevice& device) {
        InitializeContext(device);
        InitializeDriveMap();
    }

    LogicalDriveMap(const LogicalDriveMap& other) : DriveMap(other) {}
    LogicalDriveMap& operator=(const LogicalDriveMap& other) {
        DriveMap::operator=(other);
        return *this;
    }
    ~LogicalDriveMap() override {}

private:
    void InitializeContext() { length = LayoutLimits::FIXED_LOGICAL_DRIVES / 8; }
    void InitializeContext(const BMICDevice& device) {
        const unsigned int n = device.maxLogicalUnits();
        length = n > LayoutLimits::FIXED_LOGICAL_DRIVES ? (n + 7) / 8 : LayoutLimits::FIXED_LOGICAL_DRIVES / 8;
    }
};

// One bit per physical drive of a controller: 128 drives unless it supports more.
class PhysicalDriveMap : public DriveMap {
public:
    explicit PhysicalDriveMap(const BMICDevice& device) {
        InitializeContext(device);
        InitializeDriveMap();
    }

    explicit PhysicalDriveMap(const unsigned int& driveCount) {
        InitializeContext(driveCount);
        InitializeDriveMap();
    }

    PhysicalDriveMap(const DriveMap& other) : DriveMap(other) {}
    PhysicalDriveMap(const PhysicalDriveMap& other) : DriveMap(other) {}
    PhysicalDriveMap& operator=(const PhysicalDriveMap& other) {
        DriveMap::operator=(other);
        return *this;
    }
    ~PhysicalDriveMap() override {}

private:
    void InitializeContext(const BMICDevice& device) {
        const unsigned int n = device.maxPhysicalUnits();
        length = n > LayoutLimits::FIXED_PHYSICAL_DRIVES ? (n + 7) / 8 : LayoutLimits::FIXED_PHYSICAL_DRIVES / 8;
    }
    void InitializeContext(const unsigned int& driveCount) { length = (driveCount + 7) / 8; }
};
