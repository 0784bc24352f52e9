/*
 * Switches the command cache on and empties it by performing the cache-settings operation that the
 * device itself offers. Reread joins this to the record of fresh reads: a device this command line
 * has already read keeps its cached answers, while another has them cleared before it is
 * enumerated again. Clearing on the root ends with the same settings that EnableCacheMod writes.
 */
#include "modules/qrmcommon.h"

#include "core/deviceoperation.h"
#include "core/kelmmod.h"
#include "modules/cachemod/cachemodnames.h"
#include "modules/internal/fresh_reads.h"

namespace {

namespace ACNames = Interface::CacheMod::ArrayController;
namespace RootNames = Interface::CacheMod::ModRoot;

// Only adds the pair to the operation's arguments; the setting goes out when the operation is
// performed.
void set(Core::DeviceOperation& operation, const char* name, const char* value) {
    operation.SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                          Core::Attribute(name, Core::AttributeValue(value))));
}

void performModuleOn(Core::Device& device, Common::shared_ptr<Core::DeviceOperation> settings) {
    set(*settings, RootNames::ATTR_NAME_CACHEMOD, RootNames::ATTR_VALUE_CACHEMOD_ENABLED);
    set(*settings, RootNames::ATTR_NAME_DEVICE_CACHE_DEFAULT, RootNames::ATTR_VALUE_DEVICE_CACHE_DEFAULT_ENABLED);
    set(*settings, RootNames::ATTR_NAME_VIRTUAL_STATE, RootNames::ATTR_VALUE_VIRTUAL_STATE_DISABLED);
    device.perform(settings);
}

}  // namespace

void QRMCommon::EnableCacheMod(Common::shared_ptr<Core::Device> device) {
    // The device must not be null here; ClearCacheModCache makes that check itself, this method
    // does not.
    if (!device->hasOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS)) return;
    performModuleOn(*device, device->getOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS));
}

void QRMCommon::ClearCacheModCache(Common::shared_ptr<Core::Device> device) {
    // The null test has to stand first, since the second test already uses the device.
    if (device.get() == 0 || !device->hasOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS)) return;
    Common::shared_ptr<Core::DeviceOperation> settings = device->getOperation(ACNames::OPERATION_WRITE_CACHE_SETTINGS);
    // The root and the devices below it take different settings, so the type decides which
    // arguments are written.
    const Common::string type = device->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE);
    if (type == Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT) {
        // Off forgets every handle and its caches; on again starts empty.
        set(*settings, RootNames::ATTR_NAME_CACHEMOD, RootNames::ATTR_VALUE_CACHEMOD_DISABLED);
        device->perform(settings);
        performModuleOn(*device, settings);
    } else {
        set(*settings, ACNames::ATTR_NAME_DEVICE_CACHE, ACNames::ATTR_VALUE_DEVICE_CACHE_ENABLED);
        set(*settings, ACNames::ATTR_NAME_CLEAR_DEVICE_CACHE, ACNames::ATTR_VALUE_CLEAR_DEVICE_CACHE_TRUE);
        device->perform(settings);
    }
}

Core::OperationReturnList QRMCommon::Reread(Common::shared_ptr<Core::Device> device,
                                            const Core::Device::ReenumeratePredicate& predicate) {
    // Clearing must come before Reenumerate, which could otherwise be answered from the old cache.
    // The device must not be null, although ClearCacheModCache alone would accept that.
    if (!FreshReads::wasRead(device)) ClearCacheModCache(device);
    return device->Reenumerate(predicate);
}
