// Schema::DriveCage: a drive cage of an enclosure with its installed drive positions.
#pragma once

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

    const PhysicalDriveMap& installedDriveList() const { return m_installedDrives; }
    unsigned char busNumber() const { return m_bus; }
    unsigned char targetNumber() const { return m_target; }

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    unsigned char m_bus;
    unsigned char m_target;
    Common::string m_portName;
    PhysicalDriveMap m_installedDrives;
};

}  // namespace Schema
