// Schema::DiskExtent: one extent of the host's view of a logical drive.
#pragma once

#include "schema/kindframe.h"

namespace Schema {

// One extent (partition or volume) of the host's view of a logical drive.
class DiskExtent : public KindBase<Core::Device, DiskExtent, MAX_EMBEDDED_DISK_EXTENT_OBJECTS> {
public:
    DiskExtent(const unsigned int& number, const unsigned long long& offset, const unsigned long long& size,
               const Common::string& mountPoint);
    DiskExtent(const DiskExtent& other);
    ~DiskExtent() override;

    bool operator==(const Core::Device& other) const override;

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;
};

}  // namespace Schema
