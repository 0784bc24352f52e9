// An array controller or storage system for hand-built device trees: the controller commands
// of every device below it are answered from a script and logged, and it offers operations by
// name as a re-enumeration would have registered them (a reader's supported-layout tree, say).
#pragma once

#include <cstdint>
#include <vector>

#include "common/cloneableinherit.h"
#include "common/ctlsharedptr.h"
#include "core/capability.h"
#include "core/devicecomposite.h"
#include "core/deviceoperation.h"
#include "common/conversion.h"
#include "core/kelmmod.h"
#include "schema/storagemodnames.h"
#include "tests/commands/scripted_bmic_controller.h"

namespace ScriptedUnits {

using DevicePtr = Common::shared_ptr<Core::Device>;
using CapabilityPtr = Common::shared_ptr<Core::Capability>;

class ScriptedUnit : public Common::CloneableInherit<Core::DeviceComposite, DevicePtr, ScriptedUnit>,
                     public BMICDevice {
public:
    // `type` is the unit's "ATTR_NAME_TYPE" value (an array controller or a storage system).
    ScriptedUnit(const char* type, uint16_t logical, uint16_t physical) : script(logical, physical) {
        Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, type));
    }

    bool isRemote() const override { return script.isRemote(); }
    uint16_t maxLogicalUnits() const override { return script.maxLogicalUnits(); }
    uint16_t maxPhysicalUnits() const override { return script.maxPhysicalUnits(); }
    bool sendBMICCommand(BMICRequest& request) const override { return script.sendBMICCommand(request); }
    uint32_t readSizeFromCacheFor(const unsigned char& opcode) override { return script.readSizeFromCacheFor(opcode); }
    void WriteSizeToCacheFor(const unsigned char& opcode, const unsigned int& size) override {
        script.WriteSizeToCacheFor(opcode, size);
    }

    // Offers the operation from now on, before whatever the kind registered.
    void offer(Common::shared_ptr<Core::DeviceOperation> operation) { m_offered.push_back(operation); }
    Common::shared_ptr<Core::DeviceOperation> getOperation(const Common::string& name) const override {
        for (const auto& operation : m_offered)
            if (operation->name() == name) return operation;
        return Core::DeviceComposite::getOperation(name);
    }

    bool operator==(const Core::Device& other) const override { return this == &other; }

    ScriptedBmicController script;

protected:
    Common::string toStringImpl() const override { return "SU:scripted"; }
    Core::OperationReturn performImpl(Core::VisitorDevice&) override { return Core::OperationReturn(); }

private:
    std::vector<Common::shared_ptr<Core::DeviceOperation>> m_offered;
};

// A read operation that answers its capability tree and nothing else.
class CapabilityReader : public Core::DeviceOperation {
public:
    CapabilityReader(const char* name, CapabilityPtr tree)
        : Core::DeviceOperation(TYPE_MODIFIER_READ), m_name(name), m_tree(tree) {}
    CapabilityPtr getCapabilityPtr(DevicePtr) override { return m_tree; }

protected:
    Common::string nameImpl() const override { return m_name; }
    EnOperationType eTypeImpl() const override { return TYPE_READ; }

private:
    Common::string m_name;
    CapabilityPtr m_tree;
};

// One RAID level of a supported-layout tree, its stripe sizes and the preferred one.
struct LevelOffer {
    const char* level;
    std::vector<unsigned short> stripeSizes;
    unsigned short preferred;
};

// The supported-layout tree a controller reader publishes: a class of RAID levels, under each
// level a class of its stripe sizes with the preferred one marked as the default.
inline CapabilityPtr layoutTree(const std::vector<LevelOffer>& offers) {
    namespace CAP = Interface::KELMMod::Capability;
    namespace LD = Interface::StorageMod::LogicalDrive;
    auto argument = [](const char* name) {
        return CapabilityPtr(
            new Core::CapabilityClass(name, CAP::ATTR_VALUE_INSTANCE_TYPE_STRING, CAP::ATTR_VALUE_CARDINALITY_SINGLE,
                                      CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
    };
    CapabilityPtr root(new Core::Capability());
    CapabilityPtr levels = argument(LD::ATTR_NAME_RAID);
    Core::CapabilityPublisher::Publish(*root, levels);
    for (const LevelOffer& offer : offers) {
        CapabilityPtr level(new Core::CapabilityInstance(offer.level, false, false));
        Core::CapabilityPublisher::Publish(*levels, level);
        CapabilityPtr stripes = argument(LD::ATTR_NAME_STRIPE_SIZE);
        Core::CapabilityPublisher::Publish(*level, stripes);
        for (unsigned short size : offer.stripeSizes)
            Core::CapabilityPublisher::Publish(
                *stripes, CapabilityPtr(new Core::CapabilityInstance(Conversion::toString(size),
                                                                     size == offer.preferred, false)));
    }
    return root;
}

}  // namespace ScriptedUnits
