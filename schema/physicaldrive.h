// Schema::PhysicalDrive: one physical disk drive behind a controller.
#pragma once

#include "commands/structures/physical_drive_structures.h"
#include "common/ctlcopyptr.h"
#include "io/bmicforwarddevice.h"
#include "io/concretescsidevice.h"
#include "schema/kindframe.h"

namespace Schema {

// One physical disk drive behind a controller: data drive, spare or
// unassigned.
class PhysicalDrive : public KindBase<Core::DeviceComposite, PhysicalDrive, MAX_EMBEDDED_PHYSICALDRIVE_OBJECTS>,
                      public BMICForwardDevice,
                      public ConcreteSCSIDevice {
public:
    enum EnDriveType { DATA = 0, SPARE = 1, UNASSIGNED = 2 };

    PhysicalDrive(void* const& handle, unsigned short number, EnDriveType type);
    PhysicalDrive(const PhysicalDrive& other);
    ~PhysicalDrive() override;

    bool operator==(const Core::Device& other) const override;
    void UpdateWith(DevicePtr other) override;

    unsigned short physicalDriveNumber() const { return m_number; }

    // Identifies drive `number` through `device`; `anchor` is the storage
    // system or controller above the drive, whose first controller decides
    // the index form. `status` receives the record also when the command
    // fails.
    static Core::OperationReturn identifyPhysicalDrive(DevicePtr anchor, BMICDevice& device,
                                                       const unsigned short& number,
                                                       Common::copy_ptr<_PHYSICAL_DRIVE_STATUS>& status);

    static Common::string interfaceType(const unsigned char& code);
    static Common::string negotiatedLinkRate(const unsigned char& code);
    static Common::string lastFailureReason(const unsigned char& code);

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    unsigned short m_number;
};

}  // namespace Schema
