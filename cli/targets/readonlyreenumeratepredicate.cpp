/*
 * Answers, one operation name at a time, whether a reading line's re-read may register it, from a
 * fixed list and regardless of the device.
 */
#include "cli/targets/readonlyreenumeratepredicate.h"

#include "text/keys.h"

bool ReadOnlyReenumeratePredicate::canRegisterWriteOperationsFor(Common::shared_ptr<Core::Device>,
                                                                 const Common::string& operation) const {
    for (const char* kept : {OPERATION_WRITE_CACHE_SETTINGS, OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE,
                             OPERATION_WRITE_LOCK_STORAGE_SYSTEM, OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM,
                             OPERATION_WRITE_CREATE_LOGICAL_DRIVE, OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE,
                             OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER})
        if (operation == kept) return true;
    // Refusal is the default, so an operation newly used by reading lines must be added above.
    return false;
}
