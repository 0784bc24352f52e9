// What the current command line has read afresh from the hardware: a controller or storage system
// re-read (its cached answers discarded first) to which no write has been sent since still holds
// what the hardware holds, so a later step of the same command line uses that tree instead of
// reading it again. Each command line starts with none.
#pragma once

#include "common/ctlsharedptr.h"
#include "core/device.h"

namespace FreshReads {

typedef Common::shared_ptr<Core::Device> DevicePtr;

// Forgets every earlier reading: a new command line begins.
void forget();
// The device was just re-read from the hardware.
void record(const DevicePtr& device);
// True when the device was re-read during this command line and no write has been sent since, or
// none that emptied a cached answer of its controllers (a write to another controller leaves it).
bool isFresh(const DevicePtr& device);
// True when the device or a device above it is fresh in that sense: what the command cache holds
// of it is what the hardware holds.
bool wasRead(const DevicePtr& device);
// The requests so far that may have written: two equal counts mean nothing was written between them.
unsigned long writesSoFar();

}  // namespace FreshReads
