#ifndef KDX_SCHEMA_DRIVECAGE_H
#define KDX_SCHEMA_DRIVECAGE_H

#include "io/bmicforwarddevice.h"
#include "commands/drivemap.h"
#include "schema/kindframe.h"

namespace Schema {

// A drive cage of an enclosure, addressed by bus and target, with the drive
// positions installed in it.
class DriveCage : public KindBase<Core::DeviceComposite, DriveCage, MAX_EMBEDDED_DRIVE_CAGE_OBJECTS>,
                  public BMICForwardDevice {
public:
    DriveCage(unsigned char bus, unsigned char target, const Common::string& port, const PhysicalDriveMap& installed);
    DriveCage(const DriveCage& other);
    ~DriveCage() override;

    bool operator==(const Core::Device& other) const override;
    void UpdateWith(DevicePtr other) override;

    const PhysicalDriveMap& installedDriveList() const { return installedDrives; }
    unsigned char busNumber() const { return bus; }
    unsigned char targetNumber() const { return target; }

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    unsigned char bus;
    unsigned char target;
    Common::string portName;
    PhysicalDriveMap installedDrives;
};

}  // namespace Schema

#endif
