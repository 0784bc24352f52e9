/*
 * Converts character and reserved members, taking the length from the size passed in and not from
 * a terminating zero.
 */
#include "commands/typeproxy.h"

void StringTypeProxy::Read(const void* data, const unsigned int& size, Common::string& text) const {
    text = Common::string(static_cast<const char*>(data), size);
}

// A shorter text leaves zero bytes behind it; a longer one is cut with no terminating zero.
void StringTypeProxy::Write(const void* data, const unsigned int& size, const Common::string& text) const {
    char* bytes = static_cast<char*>(const_cast<void*>(data));
    // For an 8-byte member, a 3-character text copies 3 bytes and clears 5; a 10-character text
    // copies 8 and clears none.
    const unsigned int copied = text.size() < size ? text.size() : size;
    std::memcpy(bytes, text.c_str(), copied);
    std::memset(bytes + copied, 0, size - copied);
}

void NullTypeProxy::Read(const void*, const unsigned int&, Common::string& text) const { text = ""; }

void NullTypeProxy::Write(const void* data, const unsigned int& size, const Common::string&) const {
    std::memset(const_cast<void*>(data), 0, size);
}

Common::string toStringTypeProxy(const char* data, const unsigned int& size) {
    Common::string text;
    // This temporary proxy is never registered, so its name plays no part in the result.
    StringTypeProxy(Common::string()).Read(data, size, text);
    return text;
}
