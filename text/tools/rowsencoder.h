// Turns a UTF-8 rows file into the same rows with every non-ASCII character of a string literal
// written as the octal escapes of its bytes in one target character set (via iconv).
#pragma once

#include <string>

namespace TextRows {

struct EncodeResult {
    bool ok;
    std::string output;  // the rows file to compile, plain ASCII
    std::string error;   // "line N: ..." when not ok
};

// charset is an iconv name such as "ISO-8859-1" or "SHIFT_JIS". Outside string literals only
// ASCII is accepted; a character that the target set cannot hold, or bytes that are not UTF-8,
// fail the whole file, so a translated table never compiles with a lost character.
EncodeResult encodeRows(const std::string& utf8, const std::string& charset);

}  // namespace TextRows
