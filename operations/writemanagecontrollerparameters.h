// Changes a controller's everyday settings: the read/write split of its cache, the power-on
// prompt timeout, expansion and rebuild priorities, and background surface analysis.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "core/capability.h"
#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/storagemodnames.h"
#include "schema/visitors.h"

namespace Operations {

// The names of one weekday's surface-analysis schedule.
struct ScheduleDayNames {
    const char* start;
    const char* duration;
};

// Sunday first, as the controller indexes its schedule.
inline constexpr ScheduleDayNames kScheduleWeek[7] = {
    {Interface::StorageMod::ArrayController::ATTR_NAME_SUNDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_SUNDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_MONDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_MONDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_TUESDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_TUESDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_WEDNESDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_WEDNESDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_THURSDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_THURSDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_FRIDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_FRIDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_SATURDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_SATURDAY_SCHEDULE_DURATION},
};

class WriteManageControllerParameters
    : public Schema::VisitorStorageSystem,
      public Schema::VisitorArrayController,
      public Core::NamedOperation<Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
                                  Core::DeviceOperation::TYPE_WRITE>,
      public Core::CapabilityPublisher {
public:
    WriteManageControllerParameters();
    ~WriteManageControllerParameters() override;

    Common::shared_ptr<Core::Capability> getCapabilityPtr(Common::shared_ptr<Core::Device> device) override;
    Core::OperationReturn visit(Schema::StorageSystem& storageSystem) override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;

    // The work, on the controller-command interface of the visited device.
    Core::OperationReturn visitBMICDevice(BMICDevice& device);

    // Adds under a surface-analysis priority value the start and duration classes of one weekday.
    static void Schedule(Common::shared_ptr<Core::Capability> instance, Common::shared_ptr<Core::Device> device,
                         const Common::string& startName, const Common::string& durationName);

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    void writeSurfaceAnalysis(BMICDevice& device, Core::OperationReturn& result);
};

}  // namespace Operations
