// The re-read of a command line that only reads: every phase runs, but of the write operations only
// those that reading itself uses, and those whose checks ask the hardware, are registered.
#pragma once

#include "core/device.h"

// A line that only reads still empties a controller's cached answers before re-reading it (the
// cache-settings operation), selects SEPs by the operation that sets their mode and leaves the
// storage-system locks where a later line looks for them. The checks of three operations read the
// controller or an enclosure (the stripe alignment of a new or migrated logical drive, the revision
// of an enclosure's image): they stay, so that such a line sends the same requests. Every other
// write operation is left out, to be registered (Core::Device::RegisterLeftOutWriteOperations)
// before a line that may write.
class ReadOnlyReenumeratePredicate : public Core::Device::ReenumeratePredicate {
public:
    bool canRegisterWriteOperationsFor(Common::shared_ptr<Core::Device> device,
                                       const Common::string& operation) const override;
};
