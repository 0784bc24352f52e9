// Small device kinds that carry the adapters, for tests that send through a device tree.
#pragma once

#include "common/cloneableinherit.h"
#include "core/devicecomposite.h"
#include "core/deviceoperation.h"
#include "core/kelmmod.h"
#include "core/operationregistry.h"
#include "io/bmicforwarddevice.h"
#include "io/concretebmicdevice.h"
#include "io/concretescsidevice.h"
#include "io/scsiforwarddevice.h"

namespace AdapterKinds {

using DevicePtr = Common::shared_ptr<Core::Device>;

// A device kind over the given adapters; its identity is its name.
template <class... Adapters>
class Kind : public Common::CloneableInherit<Core::DeviceComposite, DevicePtr, Kind<Adapters...> >,
             public DeviceOperationRegistry<Kind<Adapters...> >,
             public Adapters... {
public:
    // Takes one adapter by value for each type in the list, in the same order. Kind<>, with an
    // empty list, takes the name alone.
    Kind(const char* name, Adapters... adapters) : Adapters(adapters)..., m_name(name) {}
    bool operator==(const Core::Device& other) const override {
        // The cast gives null for a device of another kind, so an Array and a Drive with the same
        // name differ, while two separate Drives with the same name are equal.
        const Kind* same = dynamic_cast<const Kind*>(&other);
        return same && same->m_name == m_name;
    }

protected:
    Common::string toStringImpl() const override { return m_name; }
    Core::OperationReturn performImpl(Core::VisitorDevice&) override {
        // Operations performed directly on the device are answered as not supported; these kinds
        // exist to carry adapters.
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED);
    }

private:
    Common::string m_name;
};

using Controller = Kind<ConcreteSCSIDevice, ConcreteBMICDevice>;
using Array = Kind<BMICForwardDevice>;
using Enclosure = Kind<>;
using Drive = Kind<SCSIForwardDevice, BMICForwardDevice>;

class Root : public Common::CloneableInherit<Core::DeviceComposite, DevicePtr, Root>,
             public DeviceOperationRegistry<Root> {
public:
    // The pointer refers to the object itself without really owning it, so getDevicePtr can hand
    // out a shared pointer to a Root that lives on the stack. Such pointers must not be used after
    // the Root is gone.
    Root() : m_self(this) {}
    // Without this release, m_self would delete the object while it is already being destroyed.
    ~Root() override { m_self.releaseWithNoDeletion(); }
    DevicePtr getDevicePtr() const override { return m_self; }
    // A Root has no name to compare, so any two of them are equal.
    bool operator==(const Core::Device& other) const override { return dynamic_cast<const Root*>(&other) != nullptr; }

protected:
    Common::string toStringImpl() const override { return "MR:0"; }
    Core::OperationReturn performImpl(Core::VisitorDevice&) override {
        return Core::OperationReturn(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED);
    }

private:
    DevicePtr m_self;
};

}  // namespace AdapterKinds
