// Blinks the locating lights of the physical drives a device stands for, or stops them, for a
// chosen interval: one drive, a logical drive's or an array's drives, a cage's or an enclosure's,
// or every drive behind a controller or storage system.
#pragma once

#include "commands/drivemap.h"
#include "commands/ports/bmicdevice.h"
#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteDeviceBlink
    : public Schema::VisitorArrayController,
      public Schema::VisitorArray,
      public Schema::VisitorDriveCage,
      public Schema::VisitorLogicalDrive,
      public Schema::VisitorPhysicalDrive,
      public Schema::VisitorStorageEnclosure,
      public Schema::VisitorStorageSystem,
      public Core::NamedOperation<Interface::ConfigMod::ArrayController::OPERATION_WRITE_DEVICE_BLINK,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteDeviceBlink();
    ~WriteDeviceBlink() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Core::OperationReturn visit(Schema::Array& array) override;
    Core::OperationReturn visit(Schema::DriveCage& cage) override;
    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& physicalDrive) override;
    Core::OperationReturn visit(Schema::StorageEnclosure& enclosure) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;

    // Blinks or stops the drives of the set, by their numbers, through the unit's maintenance
    // record; `unit` is the storage system (or local controller) whose features place the flags.
    Core::OperationReturn blinkDevices(Common::shared_ptr<Core::Device> unit, BMICDevice& bmic,
                                       const PhysicalDriveMap& drives);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
