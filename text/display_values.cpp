/*
 * Turns stored attribute values into display text and builds the title of a controller. Both
 * getDisplayValue overloads end in shownValue, which picks a rule by attribute name and then shows
 * the value as it stands, as a number, as a size through SizeConvert or as catalogue text.
 * ctrlName works separately: controller finds the right device in the tree, and model and box or
 * slot are joined into one line. Nothing is kept between calls except the constant rule table.
 */
#include "text/display_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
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

// How an attribute's value is shown, by the attribute's name; a name the table does not hold
// shows its value's catalogue text.
enum class DisplayRule { Text, Raw, FromOne, Size, FreeSpace, DriveSize, Minutes, CacheSize, Percent };

DisplayRule displayRuleOf(const char* name, unsigned int length) {
    // Built on the first call and then shared read-only. The keys are views, so the characters of
    // the attribute names must outlive the table. If two names had equal text, the earlier row
    // would win.
    static const std::unordered_map<std::string_view, DisplayRule> rules = {
        {StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, DisplayRule::Raw},
        {StorageMod::LogicalDrive::ATTR_NAME_SECTORS, DisplayRule::Raw},
        {StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER, DisplayRule::FromOne},
        {StorageMod::ArrayController::ATTR_NAME_IO_SLOT, DisplayRule::FromOne},
        {StorageMod::DriveCage::ATTR_NAME_BUS, DisplayRule::FromOne},
        {StorageMod::PhysicalDrive::ATTR_NAME_SCSI_BUS, DisplayRule::FromOne},
        {StorageMod::ArrayController::ATTR_NAME_HBA_PORT, DisplayRule::FromOne},
        {StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS, DisplayRule::Size},
        {StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE, DisplayRule::Size},
        {StorageMod::Array::ATTR_NAME_FREE_BLOCKS, DisplayRule::FreeSpace},
        {StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS, DisplayRule::DriveSize},
        {StorageMod::ArrayController::ATTR_NAME_MNP_DELAY, DisplayRule::Minutes},
        {StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_READ, DisplayRule::CacheSize},
        {StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_WRITE, DisplayRule::CacheSize},
        {StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_TOTAL, DisplayRule::CacheSize},
        {StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC, DisplayRule::CacheSize},
        {StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC, DisplayRule::CacheSize},
        {StorageMod::LogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE, DisplayRule::Percent},
        {StorageMod::LogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE, DisplayRule::Percent},
    };
    const auto found = rules.find(std::string_view(name, length));
    return found == rules.end() ? DisplayRule::Text : found->second;
}

// Less than 15 MB of free space shows as none; an array's free space is whole MB, rounded up
// from 0.49 MB beyond the last whole one.
Common::string freeSpace(const Common::string& value, const Common::string& type) {
    double blocks = 0;
    Conversion::toNumber(blocks, value);
    // The product is a double, so no integer division cuts the fraction: 30,719 blocks are just
    // under 15 MB and become "0", while 30,720 are exactly 15 and pass unchanged.
    const Common::string text = blocks * 512 / 1048576 < 15 ? Common::string("0") : value;
    if (type != StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)
        return SizeConvert::sizeString(text, SizeConvert::CONVERT_DEFAULT);
    // convertFromBlocks takes the unit by reference. UNIT_MB keeps an array's space in megabytes
    // at any size, where sizeString would move on to GB.
    SizeConvert::EnUnitType unit = SizeConvert::UNIT_MB;
    double mb = SizeConvert::convertFromBlocks(text, unit, SizeConvert::CONVERT_DEFAULT);
    // The cast below drops the fraction, so adding 1 first rounds up: 41,984 blocks are 20.5 MB,
    // become 21.5 and show as "21 MB", while 41,472 blocks (20.25) show as "20 MB".
    if (mb - std::floor(mb) > 0.49) mb += 1;
    return Conversion::toString(static_cast<unsigned long long>(mb)) + " MB";
}

}  // namespace

DevicePtr controller(DevicePtr device) {
    DevicePtr d = device;
    if (d.get() == nullptr) return d;
    // The climb also ends at a device without a parent, which is then returned even if it carries
    // neither name. Callers must therefore check the type of what they get, as ctrlName does.
    while (d->hasParent() && !d->hasAttribute(StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME) &&
           !d->hasAttribute(StorageMod::StorageSystem::ATTR_NAME_BOX_NAME))
        d = d->pParent();
    if (!d->hasAttribute(StorageMod::StorageSystem::ATTR_NAME_BOX_NAME)) return d;
    // When the climb stops at a box name, the controller is looked for below it, matched by device
    // type.
    Core::DeviceFinder finder(d);
    finder.Add(
        Core::Attribute(Kelm::Device::ATTR_NAME_TYPE, StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    return finder.find(Core::DeviceFinder::DOWN);
}

Common::string increment(const Common::string& text) {
    const unsigned int number = Conversion::toNumber<unsigned int>(text);
    // "0" shows as "1", and 4,294,967,295 wraps to "0", which unsigned arithmetic defines.
    return Conversion::toString(static_cast<unsigned int>(number + 1u));
}

Common::string toPercent(const Common::string& text, int decimals) {
    float number = 0;
    Conversion::toNumber(number, text);
    const double shown = number;
    // The first snprintf writes nothing and returns the length needed, so the buffer fits any
    // number of decimals: "33.333" with one decimal needs 4 characters plus the terminator and
    // gives "33.3%". A negative return means failure and leaves a one-byte buffer.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, shown);
    std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, shown);
    return Common::string(buffer.data()) + "%";
}

namespace Common {

namespace {

// The value shown by the rule of its attribute's name.
string shownValue(const char* name, unsigned int length, const string& value, const string& type) {
    // Each rule but Text returns inside the switch. Without a default label, a compiler can warn
    // when a new DisplayRule has no case.
    switch (displayRuleOf(name, length)) {
        case DisplayRule::Raw:
            return value;
        case DisplayRule::FromOne:
            return increment(value);
        case DisplayRule::Size:
            return SizeConvert::sizeString(value, SizeConvert::CONVERT_DEFAULT);
        case DisplayRule::FreeSpace:
            return freeSpace(value, type);
        case DisplayRule::DriveSize:
            // A physical drive shows its marketed capacity, so 976,773,168 blocks read as 500 GB
            // and not as the 465.8 of binary units. For another type the value passes through
            // unformatted.
            return type == StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE
                       ? SizeConvert::sizeString(value, SizeConvert::CONVERT_MARKETING)
                       : value;
        case DisplayRule::Minutes:
            return value == "0" ? string("Disabled") : value + " min";
        case DisplayRule::CacheSize:
            return SizeConvert::sizeString(value, SizeConvert::UNIT_BLOCKS, SizeConvert::CONVERT_DEFAULT);
        case DisplayRule::Percent:
            return toPercent(value, 1);
        case DisplayRule::Text:
            break;
    }
    return GUITranslator::LoadStr(value);
}

}  // namespace

string GUITranslator::getDisplayValue(const string& name, const string& value, const string& type) {
    return shownValue(name.c_str(), name.size(), value, type);
}

string GUITranslator::getDisplayValue(const char* name, const string& value, const string& type) {
    return shownValue(name, static_cast<unsigned int>(std::strlen(name)), value, type);
}

string GUITranslator::ctrlName(shared_ptr<Core::Device> device) {
    namespace Ctrl = StorageMod::ArrayController;
    namespace System = StorageMod::StorageSystem;
    const string empty;
    // The early returns below hand back this fallback until a full name has been composed.
    string result = LoadStr(STR_UNKNOWN_CTRL);
    const DevicePtr c = controller(device);
    if (c.get() == nullptr || c->getValueFor(Kelm::Device::ATTR_NAME_TYPE) != Ctrl::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
        return result;
    const DevicePtr p = c->hasParent() ? c->pParent() : DevicePtr();
    if (p.get() != nullptr && p->getValueFor(Kelm::Device::ATTR_NAME_TYPE) == System::ATTR_VALUE_TYPE_STORAGE_SYSTEM &&
        p->hasAttribute(System::ATTR_NAME_BOX_NAME)) {
        const string model = p->getValueFor(System::ATTR_NAME_STORAGE_SYSTEM_NAME);
        const string modelText = LoadStr(model);
        // Getting the key itself back from LoadStr counts as a missing translation, so the title
        // stays the unknown one and the key is not exposed. The return that follows applies either
        // way: a boxed controller is never named by its slot.
        if (modelText != model)
            result = LoadParmStr(STR_CONTROLLER_NAME_BOX, modelText, p->getValueFor(System::ATTR_NAME_BOX_NAME), empty,
                                 empty, empty, empty, empty, empty, empty, empty);
        return result;
    }
    if (!c->hasAttribute(Ctrl::ATTR_NAME_CONTROLLER_NAME) || !c->hasAttribute(Ctrl::ATTR_NAME_SLOT)) return result;
    const string model = c->getValueFor(Ctrl::ATTR_NAME_CONTROLLER_NAME);
    const string modelText = LoadStr(model);
    if (modelText == model) return result;
    // A slot the controller could not tell is named by its own row ("Slot Unknown"), never by its key.
    const string slot = c->getValueFor(Ctrl::ATTR_NAME_SLOT);
    if (slot == Ctrl::ATTR_VALUE_SLOT_UNKNOWN)
        result = LoadParmStr(STR_CONTROLLER_NAME_BOX, modelText, LoadStr(slot), empty, empty, empty, empty, empty,
                             empty, empty, empty);
    else
        result = LoadParmStr(STR_CONTROLLER_NAME_SLOT, modelText, slot, empty, empty, empty, empty, empty, empty, empty,
                             empty);
    const char* const location[] = {Ctrl::ATTR_NAME_CABINET, Ctrl::ATTR_NAME_CELL, Ctrl::ATTR_NAME_IO_CABINET,
                                    Ctrl::ATTR_NAME_IO_BAY, Ctrl::ATTR_NAME_IO_CHASSIS};
    for (const char* name : location)
        if (!c->hasAttribute(name)) return result;
    result += " (";
    // The bound must match the size of location, whose order is the display order: values 1 to 5
    // give " (1,2,3,4,5)".
    for (unsigned int i = 0; i < 5; ++i) {
        if (i > 0) result += ",";
        result += c->getValueFor(location[i]);
    }
    result += ")";
    return result;
}

}  // namespace Common
