#ifndef KDX_SCHEMA_PHYSICALDRIVE_H
#define KDX_SCHEMA_PHYSICALDRIVE_H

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

    unsigned short physicalDriveNumber() const { return number; }

    static Common::string interfaceType(const unsigned char& code);
    static Common::string negotiatedLinkRate(const unsigned char& code);
    static Common::string lastFailureReason(const unsigned char& code);

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    unsigned short number;
};

}  // namespace Schema

#endif
