// A drive map bound to one field of a controller structure: where the field
// lies in a command buffer, and reading and writing through it.
#pragma once

#include <cstdint>
#include <cstring>

#include "commands/drivemap.h"
#include "common/ctlcopyptr.h"

template <class Buffer>
class DriveMapTemplateBase;

template <class S>
class DriveMapTemplateBase<Common::copy_ptr<S>> : public DriveMap {
public:
    typedef Common::copy_ptr<S> Buffer;

    DriveMapTemplateBase() {}
    explicit DriveMapTemplateBase(const DriveMap& map) : DriveMap(map) {}
    DriveMapTemplateBase(const DriveMapTemplateBase& other) : DriveMap(other) {}
    DriveMapTemplateBase& operator=(const DriveMapTemplateBase& other) {
        DriveMap::operator=(other);
        return *this;
    }
    ~DriveMapTemplateBase() override {}

    // Clears the forms of the field that the chosen form supersedes.
    virtual void WriteToPreProcess(unsigned char* buf) const = 0;

    // Where the map's length bytes lie in the buffer, or null when they do
    // not lie there: an extended map must start past the fixed structure,
    // whose fields it would otherwise overwrite, and end inside the buffer.
    unsigned char* memberInBuffer(const Buffer& buffer) const {
        unsigned char* buf = reinterpret_cast<unsigned char*>(buffer.get());
        if (buf == nullptr || offsetFieldWidth == 0) return offset + length <= buffer.size() ? buf + offset : nullptr;
        if (offset + offsetFieldWidth > buffer.size()) return nullptr;
        const std::uint64_t place = OffsetFieldValue(buf + offset);
        if (place < sizeof(S) || place + length > buffer.size()) return nullptr;
        return buf + place;
    }

    using DriveMap::ReadFrom;
    using DriveMap::WriteTo;

    // A map that the buffer does not hold reads as clear; false tells so.
    bool ReadFrom(const Buffer& buffer) const {
        const unsigned char* member = memberInBuffer(buffer);
        if (member == nullptr) {
            if (length != 0) std::memset(get(), 0, length);
            return false;
        }
        DriveMap::ReadFrom(member);
        return true;
    }

    // Refused, with the buffer untouched, when the buffer does not hold the map
    // or is shorter than the structure whose older forms the write clears.
    bool WriteTo(Buffer& buffer) const {
        unsigned char* member = memberInBuffer(buffer);
        if (member == nullptr || buffer.size() < sizeof(S)) return false;
        WriteToPreProcess(reinterpret_cast<unsigned char*>(buffer.get()));
        DriveMap::WriteTo(member);
        return true;
    }

    unsigned int sizeInBytes() const { return length; }

protected:
    // Zero bytes in the fixed part of a buffer.
    static void Clear(unsigned char* buf, unsigned int position, unsigned int count) {
        // GCC 12 follows copied command buffers into a zero-length allocation no
        // caller can reach (WriteTo has checked the size); ASan checks the real thing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
        std::memset(buf + position, 0, count);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }

    // A controller with more drives than the fixed forms hold keeps the map
    // where the offset field says, one bit per drive; true when so chosen.
    bool UseExtendedFormAbove(unsigned int drives, unsigned int limit, unsigned int fieldOffset,
                              unsigned int fieldWidth) {
        if (drives <= limit) return false;
        UseExtendedForm(fieldOffset, fieldWidth, (drives + 7) / 8);
        return true;
    }

    // The extended form's layout: the map lies where the offset field says.
    void UseExtendedForm(unsigned int fieldOffset, unsigned int fieldWidth, unsigned int byteCount) {
        offset = fieldOffset;
        length = byteCount;
        convertEndian = false;
        offsetFieldWidth = static_cast<std::uint8_t>(fieldWidth);
    }

    // Fits bytes that were held as a map of `held` bytes to the chosen form's
    // length: the common bytes are kept, any further ones are clear.
    void Resize(unsigned int held) {
        if (held == length) return;
        const Common::copy_ptr<unsigned char> old = bytes;
        InitializeDriveMap();
        if (length != 0 && held != 0) std::memcpy(get(), old.get(), held < length ? held : length);
    }

    void UseFixedForm(unsigned int position, unsigned int byteCount, bool asInteger) {
        offset = position;
        length = byteCount;
        convertEndian = asInteger;
        offsetFieldWidth = 0;
    }

private:
    // Offset fields are little-endian, as the controller writes them.
    std::uint64_t OffsetFieldValue(const unsigned char* field) const {
        std::uint64_t value = 0;
        for (unsigned int i = offsetFieldWidth; i > 0; --i) value = (value << 8) | field[i - 1];
        return value;
    }
};
