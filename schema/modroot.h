// Schema::ModRoot: the root of the device tree.
#pragma once

#include "schema/kindframe.h"

namespace Schema {

// The root of the device tree. It has no parent in whose child list it could
// be found, so it hands out its own pointer; that pointer never deletes it.
class ModRoot : public KindBase<Core::DeviceComposite, ModRoot, MAX_MODROOT_OBJECTS> {
public:
    ModRoot();
    ModRoot(const ModRoot& other);
    ~ModRoot() override;

    bool operator==(const Core::Device& other) const override;
    DevicePtr getDevicePtr() const override;

protected:
    Common::string toStringImpl() const override;
    Core::OperationReturn performImpl(Core::VisitorDevice& visitor) override;

private:
    void takeKeyAndSelf();

    Common::string m_key;
    DevicePtr m_self;
};

}  // namespace Schema
