// A controller that only reports its drive counts.
#pragma once

#include "commands/ports/bmicdevice.h"

// Both counts are fixed by the constructor. Commands report failure without touching the request,
// cached sizes read as 0 and cache writes are dropped, so code under test can learn nothing but
// the counts from it.
class UnitCountDevice : public BMICDevice {
public:
    UnitCountDevice(uint16_t logical, uint16_t physical) : logical(logical), physical(physical) {}

    bool isRemote() const override { return false; }
    uint16_t maxLogicalUnits() const override { return logical; }
    uint16_t maxPhysicalUnits() const override { return physical; }
    bool sendBMICCommand(BMICRequest&) const override { return false; }
    uint32_t readSizeFromCacheFor(const unsigned char&) override { return 0; }
    void WriteSizeToCacheFor(const unsigned char&, const unsigned int&) override {}

private:
    uint16_t logical;
    uint16_t physical;
};
