// The pause SCSI commands take while a device recovers; replaceable so tests need not wait.
#pragma once

namespace ScsiPause {

typedef void (*Pause)(unsigned int milliseconds);

// Installs a pause and returns the one it replaces; null restores the real sleep.
Pause set(Pause pause);
void pause(unsigned int milliseconds);

}  // namespace ScsiPause
