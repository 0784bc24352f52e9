// Command buffers shaped like a controller's reply, which on controllers
// above 32 logical or 128 physical drives is longer than the structure.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/ctlcopyptr.h"

template <class S>
Common::copy_ptr<S> ReplyBuffer(unsigned int totalLength) {
    unsigned char* block = new unsigned char[totalLength]();
    return Common::copy_ptr<S>(reinterpret_cast<S*>(block), totalLength);
}

template <class S>
unsigned char* BytesOf(const Common::copy_ptr<S>& buffer) {
    return reinterpret_cast<unsigned char*>(buffer.get());
}

template <class S>
std::vector<unsigned char> Snapshot(const Common::copy_ptr<S>& buffer) {
    return std::vector<unsigned char>(BytesOf(buffer), BytesOf(buffer) + buffer.size());
}

// Stores a little-endian offset field as the controller writes it.
template <class S>
void PutOffsetField(Common::copy_ptr<S>& buffer, unsigned int position, unsigned int width, std::uint32_t value) {
    for (unsigned int i = 0; i < width; ++i)
        BytesOf(buffer)[position + i] = static_cast<unsigned char>(value >> (8 * i));
}

template <class S>
void Fill(Common::copy_ptr<S>& buffer, unsigned char value) {
    std::memset(BytesOf(buffer), value, buffer.size());
}
