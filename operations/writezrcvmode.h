// Switch a tape drive's boot-recovery mode, in which its inquiry data report a CD-ROM. At most one
// drive of the system is in the mode: enabling it on one first disables it on every other.
#pragma once

#include "core/namedoperation.h"
#include "operations/configmodnames.h"
#include "schema/visitors.h"

namespace Operations {

class WriteEnableZRCVMode
    : public Schema::VisitorTapeDrive,
      public Core::NamedOperation<Interface::ConfigMod::TapeDrive::OPERATION_WRITE_ENABLE_ZRCV_MODE,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteEnableZRCVMode();
    ~WriteEnableZRCVMode() override;

    Core::OperationReturn visit(Schema::TapeDrive& tapeDrive) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteDisableZRCVMode
    : public Schema::VisitorTapeDrive,
      public Core::NamedOperation<Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_ZRCV_MODE,
                                  Core::DeviceOperation::TYPE_WRITE> {
public:
    WriteDisableZRCVMode();
    ~WriteDisableZRCVMode() override;

    Core::OperationReturn visit(Schema::TapeDrive& tapeDrive) override;

protected:
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations
