// Schema::LogicalDrive: one logical drive of a controller, and the configuration rules logical drives share.
#pragma once

#include <vector>

#include <ctime>

#include "commands/structures/logical_drive_structures.h"
#include "common/ctlcopyptr.h"
#include "io/bmicforwarddevice.h"
#include "io/concretescsidevice.h"
#include "schema/kindframe.h"

namespace Schema {

// One logical drive (volume) of a controller; what it knows is kept in
// attributes. It also owns the rules that configuring logical drives shares.
class LogicalDrive : public KindBase<Core::DeviceComposite, LogicalDrive, MAX_EMBEDDED_LOGICALDRIVE_OBJECTS>,
                     public BMICForwardDevice,
                     public ConcreteSCSIDevice {
public:
    static const unsigned short MAX_CYLINDERS;
    static const unsigned long long MAX_BOOT_BOUNDARY_32;
    static const unsigned long long MAX_BOOT_BOUNDARY_63;
    static const unsigned long long MAX_LOGICAL_DRIVE_BOUNDARY;

    LogicalDrive(const unsigned short& number, void* const& handle, const bool& inUseByOs,
                 const Common::string& accessName);
    LogicalDrive(const LogicalDrive& other);
    ~LogicalDrive() override;

    bool operator==(const Core::Device& other) const override;
    void UpdateWith(DevicePtr other) override;

    unsigned short logicalDriveNumber() const;
    bool isLogicalDriveInUse() const;
    void AddState(const Common::string& state);

    static Common::string dataDistributionMode(const unsigned char& code);
    static Common::string expandFailureReason(const unsigned char& code);
    static Common::string faultTolerance(const unsigned char& mode, const unsigned char& distribution,
                                         const unsigned short& drivesForFaultTolerance);
    static Common::string transformationCapabilityStatus(const unsigned char& code);
    static Common::string volumeStatus(const Common::copy_ptr<_LOGICAL_DRIVE_STATUS>& status);

    // Configuration rules shared by the operations that create and change
    // logical drives.
    static void GenerateSignature(unsigned int& signature);
    // The signature GenerateSignature gives at the local time `local`.
    static unsigned int signatureAt(const std::tm& local);
    static bool isDriveCountValidFor(const Common::string& raid, const unsigned short& driveCount,
                                     const unsigned char& groups, unsigned short& dataDrives);
    // The stripe alignment the controller above `device` allows.
    static unsigned short maxStripeAlignment(const Core::Device& device, const unsigned short& defaultAlignment);
    static void MaxUserSize(const bool& over2TB, const bool& bootLimits, const unsigned long long& freeBlocks,
                            const unsigned char& sectorsPerTrack, const unsigned short& stripeSize,
                            const unsigned short& driveCount, const unsigned short& dataDrives,
                            unsigned long long& size, const bool& clampToBootBoundary);
    // `table` must lie inside a whole logical-drive configuration record:
    // its checksum covers the record bytes that follow the table as well.
    static void SetDriveParameterTable(_DRIVE_PARAM_TABLE& table, const unsigned char& heads,
                                       const unsigned char& sectorsPerTrack, const unsigned short& cylinders);
    static void Stamp(BMICDevice& device, Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& config);

    // Deletes every logical drive at or below `root` on its controller, the
    // one at the highest data offset first, after erasing the disk labels
    // the host may still recognise; stops at the first failure and rescans
    // the bus in any case. The second argument is not used.
    static Core::OperationReturn deleteLuns(Core::Device& root, BMICDevice& device);
    // Tells the caller of a failed deletion which logical drives it deleted before it stopped:
    // their numbers, as one compound text under the drive-number attribute of the return.
    static void PublishDeleted(Core::OperationReturn& result, const std::vector<unsigned short>& numbers);

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;
};

// Writes the drive's configuration back with no drives assigned, which
// deletes it on the controller.
Core::OperationReturn bmicDelete(LogicalDrive& drive);

// Label erasers: each leaves a label it cannot read or write as it was.
// The master boot record's 0x55 0xAA mark becomes 0xDE 0xAD.
void DeleteMBR(LogicalDrive& drive);
// Both GPT headers' "EFI PART" signatures become "DEADDEAD".
void DeleteEFI(LogicalDrive& drive);
// The host storage pool's home blocks become "DBlk".
void DeleteTolmar(LogicalDrive& drive);

}  // namespace Schema
