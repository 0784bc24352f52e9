// The record a failed command leaves in a diagnostic report in place of its structure.
#pragma once

#include "commands/scsistatus.h"
#include "diagnostics/diagnostictree.h"

namespace DiagnosticTree {

// Appends to the parent a structure node named `structure` (with `variation` when it is not
// null) holding the command's outcome: the low-level status alone when it is not 0, else the
// command status, SCSI status, sense key, ASC and ASCQ, each as the type proxy of its width
// shows it. The command is only read.
void appendCommandError(const SCSIStatus& command, const char* structure, const NodePtr& parent, const char* variation);

}  // namespace DiagnosticTree
