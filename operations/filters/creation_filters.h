// Whether new arrays and logical drives can be made: from unassigned drives under a controller or
// storage system, and in the free space of an array.
#pragma once

#include "core/filter.h"

// An unassigned drive in working order, or predicted to fail: one a new array may be made of.
bool isUsableUnassignedDrive(const Core::Device& drive);

// A controller or storage system whose controllers are in good order, that holds fewer arrays
// and fewer logical drives than its logical-drive limit, and that has an unassigned drive in
// working order (or predicted to fail). A controller inside a storage system never passes: its
// storage system is asked instead.
class FilterCreateArray : public Core::Filter {
public:
    FilterCreateArray();
    ~FilterCreateArray() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};

// An array in good order on sound controllers whose next data offset still fits a 32-bit field
// and whose free space holds the smallest logical drive. With `skipCount` the unit's logical-drive
// limit is not asked (the drive exists already and only grows).
class FilterCreateLogicalDrive : public Core::Filter {
public:
    explicit FilterCreateLogicalDrive(const bool& skipCount);
    ~FilterCreateLogicalDrive() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;

private:
    const bool m_skipCount;
};

// FilterCreateArray asked of the device's storage unit; a controller inside a storage system
// never passes.
class FilterConfigureUnassignedPhysicalDrive : public Core::Filter {
public:
    FilterConfigureUnassignedPhysicalDrive();
    ~FilterConfigureUnassignedPhysicalDrive() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};

// The verdict of the first array at or below the device that can take a new logical drive; when
// none can, that of the last array asked; without arrays, no space.
class FilterConfigureUnusedSpace : public Core::Filter {
public:
    FilterConfigureUnusedSpace();
    ~FilterConfigureUnusedSpace() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};
