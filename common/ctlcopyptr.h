// Common::copy_ptr: a deep-copying owner of one command payload buffer.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

namespace Common {

// Owns one payload buffer and copies it deeply: every copy and assignment
// duplicates all size() bytes into storage of its own. The buffer is either
// one zero-filled T, or raw bytes adopted from the caller, which may be
// longer than T.
template <class T>
class copy_ptr {
    static_assert(std::is_trivially_copyable<T>::value, "payloads are copied as raw bytes");

public:
    copy_ptr() : m_buffer(new T), m_raw(false), m_size(sizeof(T)) {
        std::memset(static_cast<void*>(m_buffer), 0, m_size);
    }

    // Takes ownership of `buffer`, an array of at least `size` bytes from
    // new unsigned char[] (or null with a size of 0).
    copy_ptr(T* buffer, const unsigned int& size) : m_buffer(buffer), m_raw(true), m_size(size) {}

    copy_ptr(const copy_ptr& other) : m_buffer(nullptr), m_raw(other.m_raw), m_size(other.m_size) {
        Copy(other.m_buffer);
    }

    ~copy_ptr() { Release(); }

    copy_ptr& operator=(const copy_ptr& other) {
        if (this == &other) return *this;
        Release();
        m_raw = other.m_raw;
        m_size = other.m_size;
        try {
            Copy(other.m_buffer);
        } catch (...) {
            // The old buffer is gone already: leave the target empty.
            m_size = 0;
            throw;
        }
        return *this;
    }

    // Replaces the buffer with zero-filled raw bytes of `size`, the old one released without a
    // copy being made of it.
    void resetZeroed(unsigned int size) {
        T* bytes = reinterpret_cast<T*>(new unsigned char[size]());
        Release();
        m_buffer = bytes;
        m_raw = true;
        m_size = size;
    }

    T* get() const { return m_buffer; }
    T* operator->() const { return m_buffer; }
    unsigned int size() const { return m_size; }

private:
    // Gives this object a new buffer of its recorded form and fills it with
    // size() bytes from `source`.
    void Copy(const T* source) {
        if (m_raw)
            m_buffer = reinterpret_cast<T*>(new unsigned char[m_size]);
        else
            m_buffer = new T;
        if (m_size != 0 && source) std::memcpy(static_cast<void*>(m_buffer), source, m_size);
    }

    void Release() {
        if (!m_buffer) return;
        if (m_raw)
            delete[] reinterpret_cast<unsigned char*>(m_buffer);
        else
            delete m_buffer;
        m_buffer = nullptr;
    }

    T* m_buffer;
    bool m_raw;
    unsigned int m_size;
};

}  // namespace Common
