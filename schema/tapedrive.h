// Schema::TapeDrive: a tape drive behind a controller.
#pragma once

#include "io/bmicforwarddevice.h"
#include "io/concretescsidevice.h"
#include "schema/kindframe.h"

namespace Schema {

// A tape drive behind a controller, identified by the controller's device
// number; SCSI commands go to the drive's own handle.
class TapeDrive : public KindBase<Core::Device, TapeDrive, MAX_EMBEDDED_TAPEDRIVE_OBJECTS>,
                  public BMICForwardDevice,
                  public ConcreteSCSIDevice {
public:
    TapeDrive(void* const& handle, unsigned short number);
    TapeDrive(const TapeDrive& other);
    ~TapeDrive() override;

    bool operator==(const Core::Device& other) const override;
    unsigned short tapeDriveNumber() const { return m_number; }

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    unsigned short m_number;
};

}  // namespace Schema
