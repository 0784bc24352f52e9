// The create command's functor: on a controller it builds a new array from the drives the
// command names (or from every unassigned drive) and creates a logical drive on it; on an array
// it creates the logical drive there. An array it built is deleted again when the logical drive
// is refused on it.
#pragma once

#include <string>

#include "cli/base/cliprinter.h"
#include "cli/commands/performop.h"

class CCreateOp : public CPerformOp {
public:
    // The values as the command gives them ("default" where absent, drives and drive type empty);
    // unused is kept only for the argument order the create and modify commands share.
    CCreateOp(const std::string& raid, const std::string& parityGroups, const std::string& stripeSize,
              const std::string& sectors, const std::string& size, const std::string& accelerator,
              const std::string& drives, const std::string& unused, const std::string& driveType, std::ostream* out);

    // Does the whole creation on the device; never leaves an operation to the base.
    bool getDeviceOp(DevicePtr device, OperationPtr& operation) override;
    // Makes the target (a controller) an array ready for a logical drive: a new one from the
    // drives, or with allowExisting the existing array the drives are exactly. False, the
    // reason reported, when there is none. The drive type is in its attribute-value form.
    bool arraySetup(DevicePtr& target, bool allowExisting);
    // The new array built from the drives below the device's controller, or an empty pointer.
    DevicePtr CreateArray(const DevicePtr& device, const std::vector<DevicePtr>& drives);
    // Answers a drive-type query, or checks the asked type against the drives present; true
    // when creation may go on.
    bool driveTypeCheck(const DevicePtr& scope);
    // Creates the logical drive on the array; true on success.
    bool ldSetup(DevicePtr& array);
    // Deletes the array; true when it was deleted without error.
    bool DeleteArray(const DevicePtr& array);

    bool isInvariant() const { return true; }

private:
    std::string m_raid;
    std::string m_parityGroups;
    std::string m_stripeSize;
    std::string m_sectors;
    std::string m_size;
    std::string m_accelerator;
    std::string m_drives;
    std::string m_unused;
    std::string m_driveType;
    CLIPrinter m_printer;
    // Set while the array being worked on was built by this application of the functor: only
    // such an array may be deleted again, never one the drives merely named.
    bool m_createdArray;
    // Set when the controller took the logical drive although the create then failed.
    bool m_createdDrive;
};
