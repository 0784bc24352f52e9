// Storage-system models whose drives the diagnostic reads treat apart.
#pragma once

#include "common/ctlstring.h"

namespace StorageModels {

// The external enclosure models whose drives are not asked for their own SCSI pages.
bool isEnclosureModel(const Common::string& storageSystemName);

}  // namespace StorageModels
