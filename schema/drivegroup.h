// The drive groups of a logical drive: the sides of a mirror and the parity groups.
#pragma once

#include "common/ctllist.h"
#include "schema/kindframe.h"

namespace Schema {

typedef Common::list<unsigned short, Common::DefaultAllocator> DriveNumberList;

// One side of a mirrored logical drive: the drives that hold one copy.
class MirrorGroup : public KindBase<Core::Device, MirrorGroup, MAX_EMBEDDED_MIRROR_GROUP_OBJECTS> {
public:
    MirrorGroup(const unsigned char& number, const DriveNumberList& drives);
    MirrorGroup(const MirrorGroup& other);
    ~MirrorGroup() override;

    bool operator==(const Core::Device& other) const override;
    void UpdateWith(DevicePtr other) override;
    const DriveNumberList& groupList() const { return m_drives; }

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    DriveNumberList m_drives;
};

// One parity group of a RAID 50 or RAID 60 logical drive.
class ParityGroup : public KindBase<Core::Device, ParityGroup, MAX_EMBEDDED_PARITY_GROUP_OBJECTS> {
public:
    ParityGroup(const unsigned char& number, const DriveNumberList& drives);
    ParityGroup(const ParityGroup& other);
    ~ParityGroup() override;

    bool operator==(const Core::Device& other) const override;
    void UpdateWith(DevicePtr other) override;
    const DriveNumberList& groupList() const { return m_drives; }

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    DriveNumberList m_drives;
};

}  // namespace Schema
