// Common::string: a byte string whose copies share one reference-counted buffer.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/localstaticallocator.h"

namespace Common {

// Byte string whose copies share one heap buffer under a reference count.
// Every change through the string's own operations builds a new buffer, so a
// change never shows through another copy. Positions and lengths count bytes;
// the text may hold NUL bytes when built from an explicit length.
// The count is not atomic: a string and its copies belong to one thread.
class string {
public:
    static constexpr unsigned int npos = 0xFFFFFFFFu;

    string();
    string(char c);
    string(const char* text, unsigned int length = npos);
    string(const char* text, unsigned int pos, unsigned int length);
    string(const string& other);
    ~string();

    string& assign(const string& other);
    string& assign(const char* text, unsigned int length = npos);
    string& operator=(const string& other);
    string& operator=(const char* text);
    string& operator=(char c);
    string& clear();
    string& operator+=(const string& other);
    string& operator+=(const char* text);
    string& replace(unsigned int pos, unsigned int n, const string& replacement);
    string& replace(unsigned int pos, unsigned int n, const char* replacement);

    // Read inline: attribute lookup compares keys by size first, so these run
    // once per map entry visited.
    unsigned int size() const { return *m_size - 1; }
    bool empty() const { return *m_size == 1; }
    const char* c_str() const { return m_buffer; }
    const char& operator[](unsigned int index) const;
    string substr(unsigned int pos, unsigned int n = npos) const;

    // Writable bytes of the shared buffer. Unlike every other change this does
    // not detach: a write is seen by every copy that shares the buffer, which
    // is what in-place updates of cached byte strings rely on.
    char* rawData();

    unsigned int find(const char* needle, unsigned int pos, unsigned int n) const;
    unsigned int find(const char* needle, unsigned int pos = 0) const;
    unsigned int find(const string& needle, unsigned int pos = 0) const;
    unsigned int find(char c, unsigned int pos = 0) const;
    unsigned int rfind(const char* needle, unsigned int pos, unsigned int n) const;
    unsigned int rfind(const char* needle, unsigned int pos = npos) const;
    unsigned int rfind(const string& needle, unsigned int pos = npos) const;
    unsigned int rfind(char c, unsigned int pos = npos) const;

    // Stops at a length mismatch before reading any byte; copies sharing one
    // buffer are equal without a byte read.
    bool operator==(const string& other) const {
        return *m_size == *other.m_size &&
               (m_buffer == other.m_buffer || std::memcmp(m_buffer, other.m_buffer, *m_size - 1) == 0);
    }
    bool operator==(const char* text) const;
    // Compares with the other's text only up to its first NUL.
    bool operator!=(const string& other) const;
    bool operator!=(const char* text) const;
    bool operator<(const string& other) const;
    bool operator<(const char* text) const;

private:
    static char* newText(std::uint32_t length);
    void adoptText(char* text);
    void leaveForShare();

    Signature m_signature;
    // Three cells of one block: the length + 1, the strings sharing it, then the text's bytes and a NUL.
    std::uint32_t* m_size;
    std::int32_t* m_count;
    char* m_buffer;
};

string operator+(const string& left, const char* right);
string operator+(const char* left, const string& right);
string operator+(const string& left, const string& right);

}  // namespace Common
