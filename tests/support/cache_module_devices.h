// Prepares cache-module tests: hand-built devices over the program's own
// command cache. Handles get their cache state the way an enumeration gives
// it, without a library: no test here reaches one unless it says so.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/deviceoperation.h"
#include "core/kelmmod.h"
#include "io/cache_control_entries.h"
#include "modules/cachemod/cachemodnames.h"
#include "io/command_cache.h"
#include "schema/arraycontroller.h"
#include "schema/modroot.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"

namespace CacheModTesting {

using DevicePtr = Common::shared_ptr<Core::Device>;
using OperationPtr = Common::shared_ptr<Core::DeviceOperation>;
using Arguments = std::vector<std::pair<const char*, const char*>>;

inline IMHANDLE handle(uintptr_t value) { return reinterpret_cast<IMHANDLE>(value); }

inline std::string text(const Common::string& s) { return std::string(s.c_str(), s.size()); }

inline void setPolicy(uint8_t module, uint8_t virtualState, uint8_t defaultCache, uint8_t inheritance) {
    _INFOMGR_CACHE_POLICY policy{module, virtualState, defaultCache, inheritance};
    ASSERT_EQ(InfoMgrCachePolicy(&policy), 0u);
}

// The four switches as "module virtual default inheritance", each 1 or 2.
inline std::string policyText() {
    _INFOMGR_CACHE_POLICY policy{0, 0, 0, 0};
    InfoMgrCachePolicy(&policy);
    return std::to_string(policy.cacheModule) + " " + std::to_string(policy.virtualState) + " " +
           std::to_string(policy.defaultCache) + " " + std::to_string(policy.inheritance);
}

// A handle as an enumeration under `parent` (or at the top) leaves it: the parent's next child.
inline IMHANDLE enumerated(uintptr_t value, IMHANDLE parent = nullptr) {
    IMHANDLE h = handle(value);
    const HandleList* siblings = handleListOf(parent);
    RecordEnumeratedChild(parent, siblings ? siblings->size() : 0, h);
    return h;
}

// One cached read in the handle's caches.
inline void holdRead(IMHANDLE h, uint8_t opcode = 0x11) {
    _BMIC_READ_CACHE entry;
    entry.data = cacheBytes("\x01\x02\x03\x04", 4);
    cacheStateOf(h)->bmicReadCache[opcode] = entry;
}

// One write staged for the handle.
inline void stageWrite(IMHANDLE h, uint8_t opcode = 0x63) {
    _BMIC_WRITE_CACHE entry;
    entry.data = cacheBytes("\x05\x06", 2);
    cacheStateOf(h)->bmicWriteCache[opcode] = entry;
}

inline bool holdsEntries(IMHANDLE h) {
    _CACHE_STATE* state = cacheStateOf(h);
    return state != nullptr && !state->bmicReadCache.empty();
}

inline bool cacheOn(IMHANDLE h) {
    _CACHE_STATE* state = cacheStateOf(h);
    return state != nullptr && state->cacheEnabled;
}

inline DevicePtr controller(IMHANDLE h, const char* id, bool remote = false) {
    DevicePtr device(new Schema::ArrayController(h, remote, 32, 128, id));
    if (remote)
        device->Receive(Core::Attribute(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                        Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_REMOTE));
    return device;
}

inline DevicePtr storageSystem(IMHANDLE h, const char* chassis) {
    Schema::StorageSystem::_STORAGE_SYSTEM_PATH path;
    path.handle = h;
    return DevicePtr(new Schema::StorageSystem(path, 32, 128, chassis, "box", "fibre"));
}

inline void setArguments(Core::DeviceOperation& operation, const Arguments& arguments) {
    for (const auto& argument : arguments)
        operation.SetArgument(Core::DeviceOperation::Argument(
            Core::DeviceOperation::ACTION_SET, Core::Attribute(argument.first, Core::AttributeValue(argument.second))));
}

inline Core::OperationReturn perform(const DevicePtr& device, const OperationPtr& operation,
                                     const Arguments& arguments) {
    setArguments(*operation, arguments);
    return device->perform(operation);
}

inline std::string statusOf(const Core::OperationReturn& result) {
    return text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_STATUS));
}

inline std::string argumentNameOf(const Core::OperationReturn& result) {
    return text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME));
}

// The filter's verdict: "available" or the reason.
inline std::string verdictOf(const Core::DeviceOperation& operation, const DevicePtr& device) {
    Core::FilterReturn verdict = operation.pFilter()->apply(device);
    if (verdict) return "available";
    return text(verdict.getValueFor(Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
}

// A capability subtree in one line: a class as name(range)[instances], an
// instance as its value with * for default and ! for current, then its
// dependent classes in braces.
inline std::string render(const Common::shared_ptr<Core::Capability>& node) {
    using namespace Interface::KELMMod::Capability;
    std::string out;
    for (auto it = node->beginChild(); it != node->endChild(); ++it) {
        const Core::Capability& child = **it;
        if (!out.empty()) out += " ";
        if (text(child.type()) == ATTR_NAME_CAPABILITY_CLASS) {
            const std::string name = text(child.getValueFor(ATTR_NAME_ATTRIBUTE_NAME));
            const std::string range =
                text(child.getValueFor(ATTR_NAME_INSTANCE_RANGE)) == ATTR_VALUE_INSTANCE_RANGE_OPEN ? "open" : "closed";
            EXPECT_EQ(text(child.getValueFor(ATTR_NAME_INSTANCE_TYPE)), ATTR_VALUE_INSTANCE_TYPE_STRING) << name;
            EXPECT_EQ(text(child.getValueFor(ATTR_NAME_CARDINALITY)), ATTR_VALUE_CARDINALITY_SINGLE) << name;
            EXPECT_EQ(text(child.getValueFor(ATTR_NAME_ACTION)), ATTR_VALUE_ACTION_ABSOLUTE) << name;
            out += name + "(" + range + ")[";
            std::string instances;
            for (auto i = child.beginChild(); i != child.endChild(); ++i) {
                const Core::Capability& instance = **i;
                if (!instances.empty()) instances += " ";
                instances += "'" + text(instance.getValueFor(name.c_str())) + "'";
                if (text(instance.getValueFor(ATTR_NAME_DEFAULT_VALUE)) == ATTR_VALUE_DEFAULT_VALUE_TRUE)
                    instances += "*";
                if (text(instance.getValueFor(ATTR_NAME_CURRENT_VALUE)) == ATTR_VALUE_CURRENT_VALUE_TRUE)
                    instances += "!";
                const std::string dependents = render(*i);
                if (!dependents.empty()) instances += "{" + dependents + "}";
            }
            out += instances + "]";
        } else {
            out += "?" + text(child.type());
        }
    }
    return out;
}

// Every test starts with the module off, which forgets every handle, and
// leaves it off again.
class CacheModTest : public ::testing::Test {
protected:
    void SetUp() override { setPolicy(1, 1, 1, 1); }
    void TearDown() override { setPolicy(1, 1, 1, 1); }
    // The module on as start-up leaves it, per-handle caching on, inheritance on.
    static void moduleOn(uint8_t virtualState = 1) { setPolicy(2, virtualState, 2, 2); }

    Schema::ModRoot rootDevice;
    DevicePtr root = rootDevice.getDevicePtr();
};

}  // namespace CacheModTesting
