// Prepares storage trees by hand, without a library: a root and the kinds below it with the
// attributes a test gives them, and the tree read back as its devices' identity keys.
#pragma once

#include <string>
#include <vector>

#include "common/ctlsharedptr.h"
#include "core/attributevalue.h"
#include "core/device.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "schema/storagesystem.h"

namespace HandBuiltTree {

using DevicePtr = Common::shared_ptr<Core::Device>;

inline std::string text(const Common::string& s) { return std::string(s.c_str(), s.size()); }

inline void set(const DevicePtr& device, const char* name, const char* value) {
    device->Receive(Core::Attribute(name, Core::AttributeValue(value)));
}

// Adopts `child` under `parent` the way a discovery hands a device over, and gives it back.
inline DevicePtr adopt(const DevicePtr& parent, DevicePtr child) {
    parent->receive(child);
    return child;
}

inline DevicePtr controller(const char* uniqueId, bool remote = false) {
    return DevicePtr(new Schema::ArrayController(nullptr, remote, 32, 128, uniqueId));
}

inline DevicePtr storageSystem(const char* chassis) {
    Schema::StorageSystem::_STORAGE_SYSTEM_PATH path;
    return DevicePtr(
        new Schema::StorageSystem(path, 32, 128, chassis, "KDX TEST BOX    ", "ATTR_VALUE_BUS_TYPE_FIBRE"));
}

inline DevicePtr physicalDrive(unsigned short number) {
    return DevicePtr(new Schema::PhysicalDrive(nullptr, number, Schema::PhysicalDrive::DATA));
}

inline DevicePtr array(unsigned short number) {
    PhysicalDriveMap drives(128u);
    drives.set(number, true);
    PhysicalDriveMap none(128u);
    return DevicePtr(new Schema::Array(number, LogicalDriveMap(), drives, none, none, none, none));
}

// The identity keys of a device's children, in child order.
inline std::vector<std::string> childKeys(const DevicePtr& device) {
    std::vector<std::string> keys;
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        keys.push_back(text((*it)->toString()));
    return keys;
}

// The child of a device with an identity key, or an empty pointer.
inline DevicePtr childKeyedAs(const DevicePtr& device, const std::string& key) {
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        if (text((*it)->toString()) == key) return *it;
    return DevicePtr();
}

// The keys of a device's children other than host bus adapters: the units (controllers and
// storage systems) the root holds beside the adapters.
inline std::vector<std::string> unitKeys(const DevicePtr& device) {
    std::vector<std::string> keys;
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it)
        if (text((*it)->getValueFor("ATTR_NAME_TYPE")) != "ATTR_VALUE_TYPE_HBA")
            keys.push_back(text((*it)->toString()));
    return keys;
}

// The devices of a kind anywhere below a device, in search order.
inline Core::DeviceList devicesBelow(const DevicePtr& from, const char* type) {
    Core::DeviceFinder finder(from);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, type));
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    return found;
}

}  // namespace HandBuiltTree
