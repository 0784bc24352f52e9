/*
 * Walks a rows file once, keeping track of whether it stands in code, a string literal or a line
 * comment. ASCII bytes are copied as they are; a non-ASCII character inside a literal is checked
 * as UTF-8, converted by Converter through iconv and written as octal escapes. The first error
 * ends the run with an empty output and a message, so no half-converted text leaves encodeRows.
 */
#include "text/tools/rowsencoder.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace TextRows {

namespace {

// Length of the UTF-8 sequence that starts with lead, 0 when lead cannot start one.
std::size_t sequenceLength(unsigned char lead) {
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF, so
    // both give 0, as a continuation byte does.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Three digits are the most an octal escape takes, so a digit that follows in the text cannot join
// it: 0xE9 before "1" becomes \3511, read as \351 and "1".
std::string octal(unsigned char byte) {
    char text[5];
    std::snprintf(text, sizeof text, "\\%03o", byte);
    return text;
}

class Converter {
public:
    explicit Converter(const std::string& charset) : m_cd(iconv_open(charset.c_str(), "UTF-8")) {}
    ~Converter() {
        if (valid()) iconv_close(m_cd);
    }
    // The destructor closes the iconv descriptor, so a copy would close it twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The bytes of one character in the target set; false when the set cannot hold it.
    bool convert(const std::string& character, std::string& bytes) {
        // Puts the descriptor back in its initial state, so that nothing left by an earlier
        // character, even a failed one, affects this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char in[8];
        char out[16];
        character.copy(in, character.size());
        char* inPtr = in;
        std::size_t inLeft = character.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return false;
        // A stateful set may need a closing shift sequence.
        if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return false;
        bytes.assign(out, static_cast<std::size_t>(outPtr - out));
        return true;
    }

private:
    iconv_t m_cd;
};

EncodeResult failure(std::size_t line, const std::string& what) {
    return EncodeResult{false, std::string(), "line " + std::to_string(line) + ": " + what};
}

}  // namespace

EncodeResult encodeRows(const std::string& utf8, const std::string& charset) {
    Converter converter(charset);
    if (!converter.valid()) return EncodeResult{false, std::string(), "unknown character set " + charset};

    enum State { CODE, LITERAL, LINE_COMMENT };
    State state = CODE;
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 4);
    std::size_t line = 1;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            if (c == '\n') {
                ++line;
                // line has already moved on, and the open literal is on the line before.
                if (state == LITERAL) return failure(line - 1, "string literal not closed");
                if (state == LINE_COMMENT) state = CODE;
            } else if (state == CODE && c == '"') {
                state = LITERAL;
            } else if (state == CODE && c == '/' && i + 1 < utf8.size() && utf8[i + 1] == '/') {
                state = LINE_COMMENT;
            } else if (state == LITERAL && c == '"') {
                state = CODE;
            } else if (state == LITERAL && c == '\\') {
                // An escape keeps its next character: \" does not end the literal.
                if (i + 1 >= utf8.size() || static_cast<unsigned char>(utf8[i + 1]) >= 0x80)
                    return failure(line, "backslash before a non-ASCII character");
                // Both characters are taken together, so in \\" the second backslash is used up
                // and the quote closes the literal.
                out += utf8[i];
                out += utf8[i + 1];
                i += 2;
                continue;
            }
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (state != LITERAL) return failure(line, "non-ASCII text outside a string literal");
        const std::size_t length = sequenceLength(c);
        if (length == 0 || i + length > utf8.size()) return failure(line, "bytes that are not UTF-8");
        for (std::size_t k = 1; k < length; ++k)
            if (!isContinuation(static_cast<unsigned char>(utf8[i + k])))
                return failure(line, "bytes that are not UTF-8");
        const std::string character = utf8.substr(i, length);
        std::string bytes;
        if (!converter.convert(character, bytes))
            return failure(line, "\"" + character + "\" has no form in " + charset);
        // Every byte is escaped, even one in the ASCII range: in Shift-JIS a second byte can be
        // 0x5C, the backslash, which becomes \134 and cannot start an escape.
        for (unsigned char byte : bytes) out += octal(byte);
        i += length;
    }
    if (state == LITERAL) return failure(line, "string literal not closed");
    return EncodeResult{true, out, std::string()};
}

}  // namespace TextRows
