// Converters between the raw bytes of one structure member and its display text.
#pragma once

#include <cstring>

#include "common/conversion.h"
#include "common/ctlstring.h"

class TypeProxy {
public:
    explicit TypeProxy(const Common::string& name) : m_name(name) {}
    virtual ~TypeProxy() {}

    const Common::string& name() const { return m_name; }

    // Replaces `text` with the text of the `size` bytes at `data`.
    virtual void Read(const void* data, const unsigned int& size, Common::string& text) const = 0;
    // Stores `text` into the `size` bytes at `data`; the bytes are written despite the const.
    virtual void Write(const void* data, const unsigned int& size, const Common::string& text) const = 0;

private:
    Common::string m_name;
};

// An array of numbers of type T, shown as "0x" and 2 digits per byte, last element first.
template <class T, bool Hexadecimal>
class NumberArrayTypeProxy : public TypeProxy {
    static_assert(Hexadecimal, "numbers are shown in hexadecimal only");

public:
    explicit NumberArrayTypeProxy(const Common::string& name) : TypeProxy(name) {}

    void Read(const void* data, const unsigned int& size, Common::string& text) const override {
        text = "";
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (unsigned int index = size / sizeof(T); index > 0; --index) {
            T value;
            std::memcpy(&value, bytes + (index - 1) * sizeof(T), sizeof(T));
            if (!text.empty()) text += " ";
            text += "0x";
            text += Conversion::hexToString(value);
        }
    }

    // One token per element, the first token for the last element. Elements without a token keep
    // their bytes; digits beyond an element's width keep only the low ones.
    void Write(const void* data, const unsigned int& size, const Common::string& text) const override {
        unsigned char* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
        unsigned int position = 0;
        for (unsigned int index = size / sizeof(T); index > 0; --index) {
            Common::string token;
            if (!nextToken(text, position, token)) return;
            const T value = tokenValue(token);
            std::memcpy(bytes + (index - 1) * sizeof(T), &value, sizeof(T));
        }
    }

private:
    static bool nextToken(const Common::string& text, unsigned int& position, Common::string& token) {
        while (position < text.size() && text[position] == ' ') ++position;
        const unsigned int start = position;
        while (position < text.size() && text[position] != ' ') ++position;
        if (position == start) return false;
        token = text.substr(start, position - start);
        return true;
    }

    static T tokenValue(Common::string token) {
        if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) token = token.substr(2);
        if (token.size() % 2 != 0) token = "0" + token;
        unsigned long long value = 0;
        for (unsigned int pair = 0; pair < token.size(); pair += 2)
            value = (value << 8) | static_cast<unsigned char>(Conversion::hexStringToInt(token.substr(pair, 2)));
        return static_cast<T>(value);
    }
};

// The same conversion, registered under the single-value type names.
template <class T, bool Hexadecimal>
class NumberTypeProxy : public NumberArrayTypeProxy<T, Hexadecimal> {
public:
    explicit NumberTypeProxy(const Common::string& name) : NumberArrayTypeProxy<T, Hexadecimal>(name) {}
};

// Shows a member whose type has no proxy as its bytes.
class HexTypeProxy : public NumberArrayTypeProxy<unsigned char, true> {
public:
    HexTypeProxy() : NumberArrayTypeProxy<unsigned char, true>("[unknown]") {}
};

// Characters, copied unchanged, zero bytes included.
class StringTypeProxy : public TypeProxy {
public:
    explicit StringTypeProxy(const Common::string& name) : TypeProxy(name) {}

    void Read(const void* data, const unsigned int& size, Common::string& text) const override;
    void Write(const void* data, const unsigned int& size, const Common::string& text) const override;
};

// Reserved bytes: shown as nothing, written as zeros.
class NullTypeProxy : public TypeProxy {
public:
    explicit NullTypeProxy(const Common::string& name) : TypeProxy(name) {}

    void Read(const void* data, const unsigned int& size, Common::string& text) const override;
    void Write(const void* data, const unsigned int& size, const Common::string& text) const override;
};

// The text of the `size` bytes at `data` as numbers of type T.
template <class T>
Common::string toNumberTypeProxyWithSize(const T* data, const unsigned int& size) {
    Common::string text;
    NumberTypeProxy<T, true>(Common::string()).Read(data, size, text);
    return text;
}

template <class T>
Common::string toNumberTypeProxy(const T& value) {
    return toNumberTypeProxyWithSize(&value, sizeof(T));
}

Common::string toStringTypeProxy(const char* data, const unsigned int& size);
