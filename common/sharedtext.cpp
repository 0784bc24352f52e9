#include "common/sharedtext.h"

#include <string_view>
#include <unordered_map>

namespace Common {

const string& sharedTextOf(const char* text) {
    // Each key views the bytes of the string it maps to, which the table keeps alive.
    thread_local std::unordered_map<std::string_view, string> texts;
    const std::string_view bytes(text);
    const std::unordered_map<std::string_view, string>::const_iterator found = texts.find(bytes);
    if (found != texts.end()) return found->second;
    const string made(text, static_cast<unsigned int>(bytes.size()));
    return texts.emplace(std::string_view(made.c_str(), bytes.size()), made).first->second;
}

}  // namespace Common
