#ifndef KDX_IO_CACHEMOD_CACHEMODNAMES_H
#define KDX_IO_CACHEMOD_CACHEMODNAMES_H

// The cache module's vocabulary, one namespace per group. Every constant's
// text equals its own identifier. The operations take their names and the
// file-name and device-cache arguments from the array-controller group, the
// module switches from the mod-root group.

namespace Interface {
namespace CacheMod {

namespace ArrayController {
extern const char* const OPERATION_WRITE_CACHE_SERIALIZATION;
extern const char* const OPERATION_WRITE_CACHE_SETTINGS;
extern const char* const OPERATION_WRITE_SAVE_VIRTUAL_STATE;
extern const char* const OPERATION_WRITE_TRANSACTION_SETTINGS;
extern const char* const ATTR_NAME_DEVICE_CACHE;
extern const char* const ATTR_VALUE_DEVICE_CACHE_DISABLED;
extern const char* const ATTR_VALUE_DEVICE_CACHE_ENABLED;
extern const char* const ATTR_NAME_CLEAR_DEVICE_CACHE;
extern const char* const ATTR_VALUE_CLEAR_DEVICE_CACHE_FALSE;
extern const char* const ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE;
extern const char* const ATTR_NAME_TRANSACTION_OPTION;
extern const char* const ATTR_VALUE_TRANSACTION_OPTION_BEGIN_TRANSACTION;
extern const char* const ATTR_VALUE_TRANSACTION_OPTION_ROLLBACK_TRANSACTION;
extern const char* const ATTR_NAME_FILE_NAME;
}  // namespace ArrayController

namespace ModRoot {
extern const char* const OPERATION_WRITE_CACHE_SERIALIZATION;
extern const char* const OPERATION_WRITE_CACHE_SETTINGS;
extern const char* const ATTR_NAME_CACHEMOD;
extern const char* const ATTR_VALUE_CACHEMOD_DISABLED;
extern const char* const ATTR_VALUE_CACHEMOD_ENABLED;
extern const char* const ATTR_NAME_DEVICE_CACHE_DEFAULT;
extern const char* const ATTR_VALUE_DEVICE_CACHE_DEFAULT_DISABLED;
extern const char* const ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED;
extern const char* const ATTR_NAME_VIRTUAL_STATE;
extern const char* const ATTR_VALUE_VIRTUAL_STATE_DISABLED;
extern const char* const ATTR_VALUE_VIRTUAL_STATE_ENABLED;
extern const char* const ATTR_NAME_FILE_NAME;
}  // namespace ModRoot

namespace UnavailableOperationReason {
extern const char* const ATTR_VALUE_UNAVAILABLE_REASON_CACHEMOD_DISABLED;
extern const char* const ATTR_VALUE_UNAVAILABLE_REASON_DEVICE_NOT_YET_CACHED;
extern const char* const ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_DISABLED;
extern const char* const ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_CACHE_EMPTY;
extern const char* const ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_HAS_UNSAVED_COMMANDS;
}  // namespace UnavailableOperationReason

}  // namespace CacheMod
}  // namespace Interface

#endif
