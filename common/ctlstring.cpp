/*
 * Builds, shares and compares texts that are never edited in place by the operations here. A
 * change works out the new length, takes a block from newText, copies the bytes in and passes it
 * to adoptText, which leaves the old block and points the three members at the new one. Copying a
 * string only adds one to the block's count, and whichever string brings that count to zero frees
 * the block. The shared empty text stays outside this counting, so code that touches a count
 * checks isEmptyText first.
 */
#include "common/ctlstring.h"

#include <cstring>
#include <new>

namespace Common {

namespace {

// A text's count cells and bytes in one heap block: a new text costs one allocation, not three.
struct TextHeader {
    // Must stay the first member: its address is the address of the block, and leaveForShare frees
    // the block through m_size.
    std::uint32_t size;  // length + 1
    std::int32_t count;
};

// The one empty text every empty string points at: never counted and never freed, so strings of any
// thread share it without a write, and an empty string costs no allocation.
struct EmptyText {
    TextHeader header;
    char text[1];
};
// A size cell of 1 means length 0. The initialiser is constant, so strings built during static
// initialisation already find it ready.
EmptyText g_emptyText = {{1, 1}, {'\0'}};

// Tells by address, not by length: replace and += can produce a heap block of length 0, which
// still has to be counted and freed.
bool isEmptyText(const std::int32_t* count) { return count == &g_emptyText.header.count; }

std::uint32_t lengthOf(const char* text, unsigned int length) {
    return length == string::npos ? static_cast<std::uint32_t>(std::strlen(text)) : length;
}

}  // namespace

string::string() : m_size(&g_emptyText.header.size), m_count(&g_emptyText.header.count), m_buffer(g_emptyText.text) {}

// The null cells tell adoptText and clear that there is no earlier text to leave.
string::string(char c) : m_size(nullptr), m_count(nullptr), m_buffer(nullptr) { assign(&c, 1); }

string::string(const char* text, unsigned int length) : m_size(nullptr), m_count(nullptr), m_buffer(nullptr) {
    assign(text, length);
}

string::string(const char* text, unsigned int pos, unsigned int length)
    : m_size(nullptr), m_count(nullptr), m_buffer(nullptr) {
    assign(text + pos, length);
}

string::string(const string& other) : m_size(other.m_size), m_count(other.m_count), m_buffer(other.m_buffer) {
    if (!isEmptyText(m_count)) ++*m_count;
}

string::~string() { leaveForShare(); }

// Afterwards the three members may point at freed memory, so a caller other than the destructor
// must overwrite them at once.
void string::leaveForShare() {
    if (!isEmptyText(m_count) && --*m_count == 0) ::operator delete(static_cast<void*>(m_size));
}

// A block for a text of length bytes, its NUL already written; the caller fills the bytes and then
// adopts it, so a text built from the string's own bytes is read before they are left.
char* string::newText(std::uint32_t length) {
    // For length 3 this is 8 header bytes, 3 text bytes and a NUL, 12 in all; the text starts at
    // offset 8 and the size cell holds 4.
    void* block = ::operator new(sizeof(TextHeader) + length + 1);
    char* text = static_cast<char*>(block) + sizeof(TextHeader);
    text[length] = '\0';
    new (block) TextHeader{length + 1, 1};
    return text;
}

// Accepts only a pointer returned by newText, because the header is found by stepping back from
// the text.
void string::adoptText(char* text) {
    TextHeader* header = reinterpret_cast<TextHeader*>(text - sizeof(TextHeader));
    if (m_count != nullptr) leaveForShare();
    m_size = &header->size;
    m_count = &header->count;
    m_buffer = text;
}

string& string::assign(const string& other) {
    // The new share is taken before the old one is left, so self-assignment goes from 1 to 2 and
    // back to 1 instead of freeing the text.
    if (!isEmptyText(other.m_count)) ++*other.m_count;
    leaveForShare();
    m_size = other.m_size;
    m_count = other.m_count;
    m_buffer = other.m_buffer;
    return *this;
}

string& string::assign(const char* text, unsigned int length) {
    const std::uint32_t n = lengthOf(text, length);
    if (n == 0) return clear();
    char* copy = newText(n);
    std::memcpy(copy, text, n);
    adoptText(copy);
    return *this;
}

string& string::operator=(const string& other) { return assign(other); }

string& string::operator=(const char* text) { return assign(text, npos); }

string& string::operator=(char c) {
    const char text[2] = {c, '\0'};
    // The length is measured up to the NUL, so assigning '\0' gives an empty string.
    return assign(text, npos);
}

string& string::clear() {
    if (m_count != nullptr) leaveForShare();
    m_size = &g_emptyText.header.size;
    m_count = &g_emptyText.header.count;
    m_buffer = g_emptyText.text;
    return *this;
}

string& string::operator+=(const string& other) {
    const std::uint32_t mine = size();
    const std::uint32_t theirs = other.size();
    char* buffer = newText(mine + theirs);
    std::memcpy(buffer, m_buffer, mine);
    std::memcpy(buffer + mine, other.m_buffer, theirs);
    adoptText(buffer);
    return *this;
}

string& string::operator+=(const char* text) { return *this += string(text); }

string& string::replace(unsigned int pos, unsigned int n, const string& replacement) {
    // pos + n must not exceed size(). Replacing 3 bytes at 1 in "hello" with "a" gives 5 + 1 - 3 =
    // 3 bytes: "h", "a", "o".
    const std::uint32_t length = size() + replacement.size() - n;
    char* buffer = newText(length);
    std::memcpy(buffer, m_buffer, pos);
    std::memcpy(buffer + pos, replacement.m_buffer, replacement.size());
    std::memcpy(buffer + pos + replacement.size(), m_buffer + pos + n, size() - pos - n);
    adoptText(buffer);
    return *this;
}

string& string::replace(unsigned int pos, unsigned int n, const char* replacement) {
    return replace(pos, n, string(replacement));
}

const char& string::operator[](unsigned int index) const { return m_buffer[index]; }

// An explicit n must fit within the text after pos; npos takes the bytes up to the next NUL.
string string::substr(unsigned int pos, unsigned int n) const { return string(m_buffer, pos, n); }

char* string::rawData() { return m_buffer; }

unsigned int string::find(const char* needle, unsigned int pos, unsigned int n) const {
    const unsigned int length = size();
    // Keeps the unsigned subtraction below from wrapping when the needle is longer than the text.
    if (length < n) return npos;
    const unsigned int last = length - n;
    for (unsigned int i = pos; i <= last; ++i) {
        if (std::memcmp(m_buffer + i, needle, n) == 0) return i;
    }
    return npos;
}

unsigned int string::find(const char* needle, unsigned int pos) const {
    return find(needle, pos, static_cast<unsigned int>(std::strlen(needle)));
}

unsigned int string::find(const string& needle, unsigned int pos) const {
    return find(needle.m_buffer, pos, needle.size());
}

unsigned int string::find(char c, unsigned int pos) const { return find(&c, pos, 1); }

unsigned int string::rfind(const char* needle, unsigned int pos, unsigned int n) const {
    const unsigned int length = size();
    if (n > length) return npos;
    unsigned int start = pos;
    if (start >= length) start = length == 0 ? 0 : length - 1;
    // Moves the start back to the last place where the needle fits: for "ab" in "abcab", npos
    // becomes 4, then 3, where it matches.
    if (start + n > length) start = length - n;
    // Testing before decrementing lets i reach 0 and still end the loop, which an unsigned i >= 0
    // test could not do.
    for (unsigned int i = start + 1; i-- > 0;) {
        if (std::memcmp(m_buffer + i, needle, n) == 0) return i;
    }
    return npos;
}

unsigned int string::rfind(const char* needle, unsigned int pos) const {
    return rfind(needle, pos, static_cast<unsigned int>(std::strlen(needle)));
}

unsigned int string::rfind(const string& needle, unsigned int pos) const {
    return rfind(needle.m_buffer, pos, needle.size());
}

unsigned int string::rfind(char c, unsigned int pos) const { return rfind(&c, pos, 1); }

bool string::operator==(const char* text) const {
    // The length check comes first, so a string holding a NUL byte never equals a plain text.
    return std::strlen(text) == size() && std::strncmp(m_buffer, text, size()) == 0;
}

bool string::operator!=(const string& other) const { return !(*this == other.c_str()); }

bool string::operator!=(const char* text) const { return !(*this == text); }

// Orders by bytes up to the first NUL; strings that differ only after it are not less than each
// other either way.
bool string::operator<(const string& other) const { return std::strcmp(m_buffer, other.m_buffer) < 0; }

bool string::operator<(const char* text) const { return std::strcmp(m_buffer, text) < 0; }

string operator+(const string& left, const char* right) {
    string result;
    result += left;
    result += right;
    return result;
}

string operator+(const char* left, const string& right) {
    string result;
    result += left;
    result += right;
    return result;
}

string operator+(const string& left, const string& right) {
    string result;
    result += left;
    result += right;
    return result;
}

}  // namespace Common
