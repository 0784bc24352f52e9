// Common::sharedText: one thread's string of a fixed name, whose buffer every copy shares.
#pragma once

#include "common/ctlstring.h"

namespace Common {

// The text of a vocabulary constant as a string built once per thread: copies made from it share
// its buffer instead of each allocating and filling one. Per thread, since a string's count is not
// atomic.
template <const char* Text>
const string& sharedText() {
    thread_local const string text(Text);
    return text;
}

// The same for a vocabulary text that is only known at run time, found by its bytes: one string
// per distinct text and thread. Only for the vocabulary's fixed names, which are few; a text read
// from a device would stay in the table until the thread ends.
const string& sharedTextOf(const char* text);

}  // namespace Common
