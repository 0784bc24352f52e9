/*
 * Reads and changes the cache switches at two levels: the module-wide policy on the mod root, and
 * the cache state of single handles elsewhere. visit picks the level by device kind and leads to
 * updatePolicy or updateCacheState, which check their arguments before filling a structure for the
 * cache layer. getCapabilityPtr publishes the same arguments with their current values, nested so
 * that an argument appears under the choice that makes it count. The filter, the capability tree
 * and the update methods must therefore change together.
 */
#include "modules/cachemod/writecachesettings.h"

#include "core/argumentproblem.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "io/cache_control_entries.h"
#include "modules/cachemod/cachemodcapabilities.h"
#include "modules/cachemod/cachemoddevice.h"
#include "modules/cachemod/cachemodfiltersteps.h"
#include "modules/cachemod/cachemodnames.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace ACNames = Interface::CacheMod::ArrayController;
namespace RootNames = Interface::CacheMod::ModRoot;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

namespace {

// Callers pass the outcome of comparing an argument with its enabled value, so any other text
// gives kCacheOff.
uint8_t switchByte(bool on) { return on ? InfoMgr::kCacheOn : InfoMgr::kCacheOff; }

}  // namespace

WriteCacheSettings::WriteCacheSettings() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteCacheSettings::~WriteCacheSettings() {}

Common::shared_ptr<Core::Filter> WriteCacheSettings::pFilterImpl() const {
    // The mod root is always available; the others need the module on and a cached handle.
    return Core::makeFilter([](Core::Device& device) {
        using namespace CacheModFilterSteps;
        // The mod root skips the last two steps because this operation is what switches the module
        // on there; demanding an active module first would leave no way to enable it.
        return Core::firstReason([&] { return remoteReason(device); }, [&] { return kindReason(device, true); },
                                 [&] { return isModRoot(device) ? nullptr : moduleOffReason(); },
                                 [&] { return isModRoot(device) ? nullptr : notYetCachedReason(device); });
    });
}

Core::OperationReturn WriteCacheSettings::visit(Core::Device& device) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    if (isModRoot(device)) {
        result = updatePolicy();
    } else if (isDeviceOfType(device, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
        // Each controller of the box gets the setting; the box's own handle is left alone.
        Core::DeviceFinder finder(device.getDevicePtr());
        // Limits the downward search to array controllers, so other devices found below the box
        // are not touched.
        finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                                            Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
        Core::DeviceList controllers;
        finder.find(controllers, Core::DeviceFinder::DOWN);
        // Each pass overwrites the result, yet nothing is lost: updateCacheState's result depends
        // only on the arguments, which are the same for every controller.
        for (Core::DeviceList::iterator it = controllers.begin(); it != controllers.end(); ++it)
            result = updateCacheState(cacheHandleOf(**it));
    } else {
        result = updateCacheState(cacheHandleOf(device));
    }
    return result;
}

// Changes the module-wide policy in two stages: first all required arguments are checked, then one
// structure is filled and sent. A missing argument returns before the call, so a policy is never
// half applied.
Core::OperationReturn WriteCacheSettings::updatePolicy() {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // The order counts: the module switch must stay first, because switching off checks just the
    // first entry.
    const char* required[] = {RootNames::ATTR_NAME_CACHEMOD, RootNames::ATTR_NAME_VIRTUAL_STATE,
                              RootNames::ATTR_NAME_DEVICE_CACHE_DEFAULT};
    // Switching the module off needs nothing but the module switch.
    const bool enabling = getArgValue(RootNames::ATTR_NAME_CACHEMOD) == RootNames::ATTR_VALUE_CACHEMOD_ENABLED;
    // With the module switch set to enabled all 3 entries are required; with any other value, or
    // none, only entry 0 is. A request without the switch thus stops in the loop with that
    // argument named as missing.
    const unsigned int requiredCount = enabling ? 3 : 1;
    for (unsigned int i = 0; i < requiredCount; ++i) {
        if (!hasArgument(required[i])) {
            DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, required[i], result);
            return result;
        }
    }

    // The first three fields start as a query, so a switch whose argument was not given goes out
    // as neither on nor off. For example, a bare request to disable sends cacheModule off and
    // leaves virtualState and defaultCache at kCacheQuery.
    _INFOMGR_CACHE_POLICY policy = {InfoMgr::kCacheQuery, InfoMgr::kCacheQuery, InfoMgr::kCacheQuery,
                                    InfoMgr::kCacheOn};
    if (hasArgument(RootNames::ATTR_NAME_CACHEMOD)) policy.cacheModule = switchByte(enabling);
    // Optional when the module is being switched off, but still passed on if given, as is the
    // default below.
    if (hasArgument(RootNames::ATTR_NAME_VIRTUAL_STATE))
        policy.virtualState =
            switchByte(getArgValue(RootNames::ATTR_NAME_VIRTUAL_STATE) == RootNames::ATTR_VALUE_VIRTUAL_STATE_ENABLED);
    if (hasArgument(RootNames::ATTR_NAME_DEVICE_CACHE_DEFAULT))
        policy.defaultCache = switchByte(getArgValue(RootNames::ATTR_NAME_DEVICE_CACHE_DEFAULT) ==
                                         RootNames::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED);
    // The cache layer's answer is not part of this operation's result.
    InfoMgrCachePolicy(&policy);
    return result;
}

// Sets the cache of one handle. visit calls it once for a single controller and once per
// controller for a storage system, so it must not depend on which device the handle came from.
Core::OperationReturn WriteCacheSettings::updateCacheState(IMHANDLE handle) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(ACNames::ATTR_NAME_DEVICE_CACHE)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, ACNames::ATTR_NAME_DEVICE_CACHE,
                                             result);
        return result;
    }
    // Declared without an initializer, so each field has to be filled before the structure is
    // passed on.
    _INFOMGR_DEVICE_CACHE_STATE state;
    state.handle = handle;
    state.state = switchByte(getArgValue(ACNames::ATTR_NAME_DEVICE_CACHE) == ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED);
    // This operation never sets inheritance, so the field stays a query; contents does too unless
    // a clear is asked for below.
    state.inherited = InfoMgr::kCacheQuery;
    state.contents = InfoMgr::kCacheQuery;
    // Switching a cache off empties it anyway, so a clear is read only when enabling.
    if (state.state == InfoMgr::kCacheOn && hasArgument(ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE) &&
        getArgValue(ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE) == ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE)
        state.contents = InfoMgr::kCacheEmptySubtree;
    // The answer is not read, as in updatePolicy, so success here means the argument was present
    // and the request was handed over.
    InfoMgrCacheState(&state);
    return result;
}

// Builds the argument tree for the device's kind. On the mod root it mirrors updatePolicy,
// elsewhere updateCacheState, and each root holds a single top-level argument.
Common::shared_ptr<Core::Capability> WriteCacheSettings::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    if (isModRoot(*device)) {
        // Read once, so the flags of all three switches below describe the same moment.
        const _INFOMGR_CACHE_POLICY policy = currentCachePolicy();
        Common::shared_ptr<Core::Capability> module = closedStringClass(RootNames::ATTR_NAME_CACHEMOD);
        // The last flag marks the value now in force, by comparison with the policy just read. If
        // the field holds neither on nor off, neither value is marked.
        CapabilityPublisher::Publish(*module, instance(RootNames::ATTR_VALUE_CACHEMOD_DISABLED, false,
                                                       policy.cacheModule == InfoMgr::kCacheOff));
        // Kept in a variable, unlike the disabled value, because the two further arguments are
        // hung beneath it. That matches updatePolicy, which demands them only when enabling.
        Common::shared_ptr<Core::Capability> enabled =
            instance(RootNames::ATTR_VALUE_CACHEMOD_ENABLED, true, policy.cacheModule == InfoMgr::kCacheOn);
        CapabilityPublisher::Publish(*module, enabled);

        Common::shared_ptr<Core::Capability> virtualState = closedStringClass(RootNames::ATTR_NAME_VIRTUAL_STATE);
        CapabilityPublisher::Publish(*virtualState, instance(RootNames::ATTR_VALUE_VIRTUAL_STATE_DISABLED, false,
                                                             policy.virtualState == InfoMgr::kCacheOff));
        CapabilityPublisher::Publish(*virtualState, instance(RootNames::ATTR_VALUE_VIRTUAL_STATE_ENABLED, true,
                                                             policy.virtualState == InfoMgr::kCacheOn));
        CapabilityPublisher::Publish(*enabled, virtualState);

        Common::shared_ptr<Core::Capability> defaultCache =
            closedStringClass(RootNames::ATTR_NAME_DEVICE_CACHE_DEFAULT);
        CapabilityPublisher::Publish(*defaultCache, instance(RootNames::ATTR_VALUE_DEVICE_CACHE_DEFAULT_DISABLED, false,
                                                             policy.defaultCache == InfoMgr::kCacheOff));
        CapabilityPublisher::Publish(*defaultCache, instance(RootNames::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED, true,
                                                             policy.defaultCache == InfoMgr::kCacheOn));
        CapabilityPublisher::Publish(*enabled, defaultCache);

        CapabilityPublisher::Publish(*root, module);
        return root;
    }

    _INFOMGR_DEVICE_CACHE_STATE state;
    // Fills the structure for this device's own handle; both the on/off flags and the offer to
    // clear are taken from it.
    queryDeviceCacheState(cacheHandleOf(*device), state);
    Common::shared_ptr<Core::Capability> cache = closedStringClass(ACNames::ATTR_NAME_DEVICE_CACHE);
    CapabilityPublisher::Publish(
        *cache, instance(ACNames::ATTR_VALUE_DEVICE_CACHE_DISABLED, false, state.state == InfoMgr::kCacheOff));
    Common::shared_ptr<Core::Capability> enabled =
        instance(ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED, true, state.state == InfoMgr::kCacheOn);
    // Clearing is offered only when there is something to clear.
    if (state.contents == InfoMgr::kCacheContentsHeld) {
        // Placed under the enabled value because updateCacheState reads a clear only when
        // switching on. With kCacheContentsHeld the enabled value gets this argument and its two
        // choices; with any other contents value it gets none.
        Common::shared_ptr<Core::Capability> clear = closedStringClass(ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE);
        // Neither choice is marked as in force, since a clear is a one-time action and not a state
        // to read back.
        CapabilityPublisher::Publish(*clear, instance(ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_FALSE, true, false));
        CapabilityPublisher::Publish(*clear, instance(ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE, false, false));
        CapabilityPublisher::Publish(*enabled, clear);
    }
    CapabilityPublisher::Publish(*cache, enabled);
    CapabilityPublisher::Publish(*root, cache);
    return root;
}

}  // namespace Operations
