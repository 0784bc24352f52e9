#include "text/display_values.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "common/conversion.h"
#include "core/device.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "schema/storagemodnames.h"
#include "text/guisizeconvert.h"
#include "text/guitranslator.h"
#include "text/keys.h"

namespace {

namespace Kelm = Interface::KELMMod;
namespace StorageMod = Interface::StorageMod;
using Conversion::SizeConvert;
typedef Common::shared_ptr<Core::Device> DevicePtr;

bool isOneOf(const Common::string& name, std::initializer_list<const char*> names) {
    for (const char* candidate : names)
        if (name == candidate) return true;
    return false;
}

// Less than 15 MB of free space shows as none; an array's free space is whole MB, rounded up
// from 0.49 MB beyond the last whole one.
Common::string freeSpace(const Common::string& value, const Common::string& type) {
    double blocks = 0;
    Conversion::toNumber(blocks, value);
    const Common::string text = blocks * 512 / 1048576 < 15 ? Common::string("0") : value;
    if (type != StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)
        return SizeConvert::sizeString(text, SizeConvert::CONVERT_DEFAULT);
    SizeConvert::EnUnitType unit = SizeConvert::UNIT_MB;
    double mb = SizeConvert::convertFromBlocks(text, unit, SizeConvert::CONVERT_DEFAULT);
    if (mb - std::floor(mb) > 0.49) mb += 1;
    return Conversion::toString(static_cast<unsigned long long>(mb)) + " MB";
}

}  // namespace

DevicePtr controller(DevicePtr device) {
    DevicePtr d = device;
    if (d.get() == nullptr) return d;
    while (d->hasParent() && !d->hasAttribute(StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME) &&
           !d->hasAttribute(StorageMod::StorageSystem::ATTR_NAME_BOX_NAME))
        d = d->pParent();
    if (!d->hasAttribute(StorageMod::StorageSystem::ATTR_NAME_BOX_NAME)) return d;
    Core::DeviceFinder finder(d);
    finder.Add(
        Core::Attribute(Kelm::Device::ATTR_NAME_TYPE, StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    return finder.find(Core::DeviceFinder::DOWN);
}

Common::string increment(const Common::string& text) {
    const unsigned int number = Conversion::toNumber<unsigned int>(text);
    return Conversion::toString(static_cast<unsigned int>(number + 1u));
}

Common::string toPercent(const Common::string& text, int decimals) {
    float number = 0;
    Conversion::toNumber(number, text);
    const double shown = number;
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, shown);
    std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, shown);
    return Common::string(buffer.data()) + "%";
}

namespace Common {

string GUITranslator::getDisplayValue(const string& name, const string& value, const string& type) {
    if (isOneOf(name, {StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, StorageMod::LogicalDrive::ATTR_NAME_SECTORS}))
        return value;
    if (isOneOf(name, {StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, StorageMod::ArrayController::ATTR_NAME_IO_SLOT,
                       StorageMod::DriveCage::ATTR_NAME_BUS, StorageMod::PhysicalDrive::ATTR_NAME_SCSI_BUS,
                       StorageMod::ArrayController::ATTR_NAME_HBA_PORT}))
        return increment(value);
    if (isOneOf(name,
                {StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS, StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE}))
        return SizeConvert::sizeString(value, SizeConvert::CONVERT_DEFAULT);
    if (name == StorageMod::Array::ATTR_NAME_FREE_BLOCKS) return freeSpace(value, type);
    if (name == StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS)
        return type == StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE
                   ? SizeConvert::sizeString(value, SizeConvert::CONVERT_MARKETING)
                   : value;
    if (name == StorageMod::ArrayController::ATTR_NAME_MNP_DELAY)
        return value == "0" ? string("Disabled") : value + " min";
    if (isOneOf(name, {StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_READ,
                       StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_WRITE,
                       StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_TOTAL,
                       StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC,
                       StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC}))
        return SizeConvert::sizeString(value, SizeConvert::UNIT_BLOCKS, SizeConvert::CONVERT_DEFAULT);
    if (isOneOf(name, {StorageMod::LogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE,
                       StorageMod::LogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE}))
        return toPercent(value, 1);
    return LoadStr(value);
}

string GUITranslator::ctrlName(shared_ptr<Core::Device> device) {
    namespace Ctrl = StorageMod::ArrayController;
    namespace System = StorageMod::StorageSystem;
    const string empty;
    string result = LoadStr(STR_UNKNOWN_CTRL);
    const DevicePtr c = controller(device);
    if (c.get() == nullptr || c->getValueFor(Kelm::Device::ATTR_NAME_TYPE) != Ctrl::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
        return result;
    const DevicePtr p = c->hasParent() ? c->pParent() : DevicePtr();
    if (p.get() != nullptr && p->getValueFor(Kelm::Device::ATTR_NAME_TYPE) == System::ATTR_VALUE_TYPE_STORAGE_SYSTEM &&
        p->hasAttribute(System::ATTR_NAME_BOX_NAME)) {
        const string model = p->getValueFor(System::ATTR_NAME_STORAGE_SYSTEM_NAME);
        const string modelText = LoadStr(model);
        if (modelText != model)
            result = LoadParmStr(STR_CONTROLLER_NAME_BOX, modelText, p->getValueFor(System::ATTR_NAME_BOX_NAME), empty,
                                 empty, empty, empty, empty, empty, empty, empty);
        return result;
    }
    if (!c->hasAttribute(Ctrl::ATTR_NAME_CONTROLLER_NAME) || !c->hasAttribute(Ctrl::ATTR_NAME_SLOT)) return result;
    const string model = c->getValueFor(Ctrl::ATTR_NAME_CONTROLLER_NAME);
    const string modelText = LoadStr(model);
    if (modelText == model) return result;
    result = LoadParmStr(STR_CONTROLLER_NAME_SLOT, modelText, c->getValueFor(Ctrl::ATTR_NAME_SLOT), empty, empty, empty,
                         empty, empty, empty, empty, empty);
    const char* const location[] = {Ctrl::ATTR_NAME_CABINET, Ctrl::ATTR_NAME_CELL, Ctrl::ATTR_NAME_IO_CABINET,
                                    Ctrl::ATTR_NAME_IO_BAY, Ctrl::ATTR_NAME_IO_CHASSIS};
    for (const char* name : location)
        if (!c->hasAttribute(name)) return result;
    result += " (";
    for (unsigned int i = 0; i < 5; ++i) {
        if (i > 0) result += ",";
        result += c->getValueFor(location[i]);
    }
    result += ")";
    return result;
}

}  // namespace Common
