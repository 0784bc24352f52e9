/*
 * Copies a counted buffer into a string; null or zero length gives an empty one.
 */
#include "io/internal/command_cache_state.h"

Common::string cacheBytes(const void* bytes, uint32_t length) {
    if (!bytes || !length) return Common::string();
    return Common::string(static_cast<const char*>(bytes), length);
}
