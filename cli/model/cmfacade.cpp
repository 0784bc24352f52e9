/*
 * Answers the shell's questions about the device tree: what a device is called, which controller,
 * array or storage system it belongs to, and which drive a typed address means. Owners are found
 * by climbing through the parents, drives and initiators by searching downward. findDrive joins
 * most of these parts: it chooses where to search, learns from the first placed drive how drives
 * are addressed there, and looks the address up in a map that placesBelow builds. Bus numbers are
 * held from zero but shown and typed from one, so pdName and findDrive must shift them in opposite
 * directions.
 */
#include "cli/model/cmfacade.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/conversion.h"
#include "core/deviceassociation.h"
#include "core/devicefinder.h"
#include "core/typesearch.h"
#include "schema/storagemodnames.h"
#include "text/guitranslator.h"
#include "text/keys.h"
#include "cli/words/clihelpers.h"

namespace {

using CLI_HELPERS::textOf;

// A number moved by one, truncated toward zero into the int range (a huge or missing number must
// not wrap into a valid device number).
std::string shifted(const std::string& number, double by) {
    // The sum is made in double so that it can leave the int range and be clamped before the cast,
    // which would be undefined for such a value. Moved by -1, "1" gives "0" and "99999999999"
    // gives "2147483647".
    double value = 0;
    Conversion::toNumber(value, Common::string(number.c_str(), static_cast<unsigned>(number.size())));
    value += by;
    int result = 0;
    // NaN must be tested first: it compares false with both limits and would otherwise reach the
    // cast.
    if (std::isnan(value))
        result = 0;
    else if (value >= static_cast<double>(INT_MAX))
        result = INT_MAX;
    else if (value <= static_cast<double>(INT_MIN))
        result = INT_MIN;
    else
        result = static_cast<int>(value);
    return textOf(Conversion::toString<int>(result));
}

// The first drive at or below the device that has a place (box and bay, or bus and id). A drive
// whose identify failed has none and tells nothing of how the others are addressed.
DevicePtr firstDriveBelow(const DevicePtr& device, bool tape) {
    static const Common::string physical(ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    static const Common::string tapeDrive(ATTR_VALUE_TYPE_TAPE_DRIVE);
    const auto placed = [](const DevicePtr& drive) {
        return (drive->hasAttribute(ATTR_NAME_BOX) && drive->hasAttribute(ATTR_NAME_BAY)) ||
               (drive->hasAttribute(ATTR_NAME_SCSI_BUS) && drive->hasAttribute(ATTR_NAME_SCSI_ID));
    };
    // The search meets the device first: a drive with a place is its own answer.
    if (device.get() && placed(device) &&
        CMFacade::isTargetType(device, tape ? ATTR_VALUE_TYPE_TAPE_DRIVE : ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        return device;
    // The returned reference may be to this list, so it has to live as long as drives is used.
    Core::DeviceList unkept;
    const Core::DeviceList& drives = Core::TypeSearch::all(device, tape ? tapeDrive : physical, unkept);
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it)
        if (placed(*it)) return *it;
    // With no placed drive the answer is null, which isBoxBay and isPortBoxBay both turn into
    // false.
    return DevicePtr();
}

// The drives at or below a device by the places a drive list names them by (port, box and bay;
// box and bay; bus and id), each place with the first drive the downward search meets there, and
// the unassigned ones apart: one walk for every drive a list names. A place is one key of its
// pieces, each behind its length, so that two lists of pieces share a key only when equal.
struct DrivePlaces {
    typedef std::unordered_map<std::string, DevicePtr> ByPlace;
    ByPlace all;
    // Uses the same keys as the full map, but is filled on its own: where two drives share a
    // place, it can hold a different drive than the full map does.
    ByPlace unassigned;
};

// The first piece of a place: how it names the drive.
const std::string kByPort("port"), kByBox("box"), kByBus("bus");

std::string placeKey(std::initializer_list<const std::string*> pieces) {
    std::string key;
    for (const std::string* piece : pieces) {
        // The pieces "1", "12" and "11", "2" would both join to "112"; with lengths 1, 2 and 2, 1
        // in front they stay different. The length goes in as raw bytes of this machine, so a key
        // is for use in memory and not for display.
        const std::uint32_t length = static_cast<std::uint32_t>(piece->size());
        key.append(reinterpret_cast<const char*>(&length), sizeof length).append(*piece);
    }
    return key;
}

// The text of an attribute the drive holds; false when it holds none.
bool readText(const DevicePtr& drive, const char* name, std::string& text) {
    const Core::AttributeValue* value = drive->valueFor(name);
    // On false the text keeps what it held before, so a caller may use it only after a true
    // result.
    if (value == nullptr) return false;
    text = textOf(Common::string(*value));
    return true;
}

std::shared_ptr<const DrivePlaces> placesBelow(const DevicePtr& root) {
    static const Common::string physical(ATTR_VALUE_TYPE_PHYSICAL_DRIVE);
    const auto places = std::make_shared<DrivePlaces>();
    Core::DeviceList unkept;
    const Core::DeviceList& drives = Core::TypeSearch::all(root, physical, unkept);
    std::string boxText, bayText, portText, busText, idText;
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it) {
        const DevicePtr& drive = *it;
        std::vector<std::string> keys;
        // The text variables are reused from drive to drive, and a failed read leaves the previous
        // drive's text in them. The conditions therefore use a piece only after it was read for
        // this very drive.
        if (readText(drive, ATTR_NAME_BOX, boxText) && readText(drive, ATTR_NAME_BAY, bayText)) {
            if (readText(drive, ATTR_NAME_PORT, portText))
                keys.push_back(placeKey({&kByPort, &portText, &boxText, &bayText}));
            // A drive with a port is filed here as well as under its port: port 1I, box 1, bay 3
            // can be found as 1I, 1, 3 and as 1, 3. A drive that also has a bus and id gets a
            // third key.
            keys.push_back(placeKey({&kByBox, &boxText, &bayText}));
        }
        if (readText(drive, ATTR_NAME_SCSI_BUS, busText) && readText(drive, ATTR_NAME_SCSI_ID, idText))
            keys.push_back(placeKey({&kByBus, &busText, &idText}));
        const bool unassigned = hasAttributeValue(drive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
        for (const std::string& key : keys) {
            // emplace leaves an existing entry alone, which is what makes the first drive met at a
            // place win.
            places->all.emplace(key, drive);
            if (unassigned) places->unassigned.emplace(key, drive);
        }
    }
    return places;
}

// Whether the device carries the attribute with exactly these bytes as its text.
bool holdsText(const DevicePtr& device, const char* name, const char* value, std::size_t length) {
    return device.get() && device->hasValueText(name, value, static_cast<unsigned int>(length));
}

}  // namespace

// An absent attribute reads as the empty text, so one lookup answers both.
std::string attributeText(const DevicePtr& device, const char* name) {
    if (!device.get()) return std::string();
    return textOf(device->getValueFor(name));
}

bool hasAttributeValue(const DevicePtr& device, const char* name, const std::string& value) {
    return holdsText(device, name, value.data(), value.size());
}

// Without a star, find gives npos and the whole text is kept; "3*" becomes "3", and anything after
// the star goes too.
std::string StripSkippableTag(const std::string& text) { return text.substr(0, text.find('*')); }

namespace Common {

namespace {

namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace SS = Interface::StorageMod::StorageSystem;

// The associations whose drives count among a device's children: by the device's type, the
// associated device's type and the association's name.
struct FollowedAssociation {
    const char* ownType;
    const char* childType;
    const char* association;
};

constexpr FollowedAssociation kFollowed[] = {
    {A::ATTR_VALUE_TYPE_ARRAY, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, A::ASSOCIATION_SPARE_DRIVE},
    {A::ATTR_VALUE_TYPE_ARRAY, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, A::ASSOCIATION_DATA_DRIVE},
    {SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, SS::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE},
    {AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE,
     AC::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE},
};

// All three names must match, so an association of the same name on another type of device adds
// nothing to the children.
bool followed(const std::string& ownType, const std::string& childType, const std::string& association) {
    for (const FollowedAssociation& each : kFollowed)
        if (ownType == each.ownType && childType == each.childType && association == each.association) return true;
    return false;
}

}  // namespace

// Drives from the followed associations come first, then the direct children, both filtered by
// type; an empty type takes everything. Nothing is merged, so a device reached in both ways
// appears twice.
std::vector<DevicePtr> getChildren(const DevicePtr& device, const std::string& type) {
    std::vector<DevicePtr> children;
    if (!device.get()) return children;
    const auto wanted = [&type](const DevicePtr& candidate) {
        return type.empty() || attributeText(candidate, ATTR_NAME_TYPE) == type;
    };
    const std::string ownType = attributeText(device, ATTR_NAME_TYPE);
    for (Core::AssociationIterator a = device->beginAssociation(); a != device->endAssociation(); ++a) {
        const std::string association = textOf((*a)->name());
        for (Core::DeviceIterator d = (*a)->beginDevice(); d != (*a)->endDevice(); ++d) {
            if (followed(ownType, attributeText(*d, ATTR_NAME_TYPE), association) && wanted(*d)) children.push_back(*d);
        }
    }
    for (Core::DeviceIterator c = device->beginChild(); c != device->endChild(); ++c)
        if (wanted(*c)) children.push_back(*c);
    return children;
}

}  // namespace Common

// Gives the display text of the device's own attribute or, failing that, of its direct parent's
// when that is a storage system. It climbs no further, and a value found nowhere reads as empty.
std::string CMFacade::attrVal(const DevicePtr& device, const char* name) {
    if (!device.get()) return std::string();
    DevicePtr holder = device;
    const Core::AttributeValue* value = holder->valueFor(name);
    if (value == nullptr) {
        if (!holder->hasParent() || !isTargetType(holder->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM))
            return std::string();
        // The holder moves along with the value, because the translation below depends on the type
        // of the device that owns the attribute.
        holder = holder->pParent();
        value = holder->valueFor(name);
        if (value == nullptr) return std::string();
    }
    const Common::string shown =
        Common::GUITranslator::getDisplayValue(name, Common::string(*value), holder->getValueFor(ATTR_NAME_TYPE));
    return std::string(shown.c_str(), shown.size());
}

bool CMFacade::isTargetType(const DevicePtr& device, const std::string& type) {
    return holdsText(device, ATTR_NAME_TYPE, type.data(), type.size());
}

bool CMFacade::isTargetType(const DevicePtr& device, const char* type) {
    return holdsText(device, ATTR_NAME_TYPE, type, std::strlen(type));
}

// Gives the nearest storage system at or above the device, or the device itself when there is
// none. A caller that needs a real storage system must check the type of the result.
DevicePtr CMFacade::storagesystem(const DevicePtr& device) {
    for (DevicePtr current = device; current.get(); current = current->pParent()) {
        if (isTargetType(current, ATTR_VALUE_TYPE_STORAGE_SYSTEM)) return current;
        if (!current->hasParent()) break;
    }
    return device;
}

bool CMFacade::isBoxBay(const DevicePtr& device, bool tape) {
    // One drive speaks for all: the first placed drive at or below the device decides the form of
    // address for the whole search.
    const DevicePtr drive = firstDriveBelow(device, tape);
    return drive.get() && drive->hasAttribute(ATTR_NAME_BOX) && drive->hasAttribute(ATTR_NAME_BAY);
}

bool CMFacade::isPortBoxBay(const DevicePtr& device, bool tape) {
    const DevicePtr drive = firstDriveBelow(device, tape);
    return drive.get() && drive->hasAttribute(ATTR_NAME_PORT);
}

// The ids are port, box and bay, or box and bay, or bus and id, as the user types them. A wrong
// count or an unknown place gives null.
DevicePtr CMFacade::findDrive(const DevicePtr& device, const std::vector<std::string>& ids, bool unassignedOnly) {
    if (!device.get()) return DevicePtr();
    DevicePtr root = device;
    // An array's data drives hang on an association, so each is searched by itself with the same
    // ids. The one that matches becomes the root, and the lookup below then finds it again; if
    // none matches, the array stays the root.
    if (isTargetType(device, ATTR_VALUE_TYPE_ARRAY) && device->hasAssociation(ASSOCIATION_DATA_DRIVE)) {
        const Common::shared_ptr<Core::DeviceAssociation> data = device->getAssociation(ASSOCIATION_DATA_DRIVE);
        for (Core::DeviceIterator it = data->beginDevice(); it != data->endDevice(); ++it) {
            const DevicePtr drive = findDrive(*it, ids, unassignedOnly);
            if (drive.get()) {
                root = drive;
                break;
            }
        }
    } else if (isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) && device->hasParent() &&
               isTargetType(device->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
        // For a controller inside a storage system the search starts at the storage system, so
        // that drives attached there are found too.
        root = device->pParent();
    }

    const bool portBoxBay = isPortBoxBay(root, false);
    // From here on there are exactly three ids if the drives have a port and exactly two if not,
    // which the indexing below relies on.
    if (ids.size() < 2 || (portBoxBay && ids.size() != 3) || (!portBoxBay && ids.size() != 2)) return DevicePtr();

    // Only the last id is freed of a star and what follows it; the earlier ones must match as
    // typed.
    const std::string last = StripSkippableTag(ids.back());
    std::string place;
    if (!isBoxBay(root, false)) {
        // The typed bus counts from one and the stored one from zero: bus "1" with id "5" is
        // looked up as "0" and "5".
        const std::string number = toZeroIndex(ids[0]), id = StripSkippableTag(ids[1]);
        place = placeKey({&kByBus, &number, &id});
    } else if (ids.size() == 3) {
        place = placeKey({&kByPort, &ids[0], &ids[1], &last});
    } else {
        // Box and bay are compared as text, not as numbers, so "01" does not find a drive whose
        // box reads "1".
        place = placeKey({&kByBox, &ids[0], &last});
    }
    // Kept while a search pass stands (a list of drives looked up one by one), else made afresh.
    const std::shared_ptr<const DrivePlaces> places = Core::TypeSearch::kept<std::shared_ptr<const DrivePlaces>>(
        root.get(), "drives by place", [&] { return placesBelow(root); });
    // The choice of map is the whole filter: an assigned drive at the place counts as not found
    // when only unassigned ones are wanted.
    const DrivePlaces::ByPlace& found = unassignedOnly ? places->unassigned : places->all;
    const DrivePlaces::ByPlace::const_iterator drive = found.find(place);
    return drive == found.end() ? DevicePtr() : drive->second;
}

std::string CMFacade::padDigits(const std::string& text, unsigned width) {
    // The width is one more than the digits wanted: width 4 turns "7" into "007". The test also
    // keeps the unsigned subtraction below from wrapping when the text is already long enough;
    // width 0 means no padding.
    if (width == 0 || text.size() + 1 >= width) return text;
    return std::string(width - 1 - text.size(), '0') + text;
}

std::string CMFacade::ldName(const DevicePtr& device, unsigned width) {
    // The empty name for a drive without a number lets deviceName fall back to the unique id.
    if (!device.get() || !device->hasAttribute(ATTR_NAME_DRIVE_NUMBER)) return std::string();
    const Common::string shown = Common::GUITranslator::getDisplayValue(
        ATTR_NAME_DRIVE_NUMBER, device->getValueFor(ATTR_NAME_DRIVE_NUMBER), device->getValueFor(ATTR_NAME_TYPE));
    return "logicaldrive " + padDigits(textOf(shown), width);
}

std::string CMFacade::pdName(const DevicePtr& device, unsigned width) {
    if (!device.get()) return std::string();
    if (isBoxBay(device, false)) {
        std::string name = "physicaldrive ";
        // The port is optional: a drive with one is named like "physicaldrive 1I:1:3", a drive
        // without one like "physicaldrive 1:3".
        if (device->hasAttribute(ATTR_NAME_PORT)) name += padDigits(attributeText(device, ATTR_NAME_PORT), width) + ":";
        if (device->hasAttribute(ATTR_NAME_BOX)) name += padDigits(attributeText(device, ATTR_NAME_BOX), width) + ":";
        if (device->hasAttribute(ATTR_NAME_BAY)) name += padDigits(attributeText(device, ATTR_NAME_BAY), width);
        return name;
    }
    if (device->hasAttribute(ATTR_NAME_SCSI_BUS) && device->hasAttribute(ATTR_NAME_SCSI_ID)) {
        // Bus 0 and id 5 are shown as "physicaldrive 1:5". Only the bus is shifted, just as
        // findDrive shifts only the bus back.
        return "physicaldrive " + padDigits(toOneIndex(attributeText(device, ATTR_NAME_SCSI_BUS)), width) + ":" +
               padDigits(attributeText(device, ATTR_NAME_SCSI_ID), width);
    }
    return std::string();
}

std::string CMFacade::arrayName(const DevicePtr& device) {
    DevicePtr current = device;
    while (current.get() && current->hasParent() && !current->hasAttribute(ATTR_NAME_ARRAY_LABEL))
        current = current->pParent();
    // The climb also ends at a root without a label, so the label has to be tested again before it
    // is used.
    if (!current.get() || !current->hasAttribute(ATTR_NAME_ARRAY_LABEL)) return std::string();
    return "array " + attributeText(current, ATTR_NAME_ARRAY_LABEL);
}

std::string CMFacade::deviceName(const DevicePtr& device, unsigned width) {
    if (!device.get()) return std::string();
    std::string name;
    if (isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) || isTargetType(device, ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        name = textOf(Common::GUITranslator::ctrlName(device));
    else if (isTargetType(device, ATTR_VALUE_TYPE_ARRAY))
        name = arrayName(device);
    else if (isTargetType(device, ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        name = ldName(device, width);
    else if (isTargetType(device, ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        name = pdName(device, width);
    // The unique id stands in for types without a branch above and for devices whose name came out
    // empty.
    return name.empty() ? attributeText(device, ATTR_NAME_UNIQUE_ID) : name;
}

// Climbs to the nearest device with a controller name or a box name. When neither turns up, the
// topmost device is returned, so the result need not be a controller.
DevicePtr CMFacade::controller(const DevicePtr& device) {
    DevicePtr current = device;
    while (current.get() && current->hasParent() && !current->hasAttribute(ATTR_NAME_CONTROLLER_NAME) &&
           !current->hasAttribute(ATTR_NAME_BOX_NAME))
        current = current->pParent();
    // A device with a box name is not the answer itself: the search goes down from it to an array
    // controller.
    if (current.get() && current->hasAttribute(ATTR_NAME_BOX_NAME)) {
        Core::DeviceFinder finder(current);
        finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
        return finder.find(Core::DeviceFinder::DOWN);
    }
    return current;
}

DevicePtr CMFacade::configurationHolder(const DevicePtr& device) {
    const DevicePtr owner = controller(device);
    // A controller inside a storage system yields that storage system, any other controller
    // itself. CCompletionReport takes its snapshots from this device, so they cover the drives of
    // the whole system.
    if (owner.get() && owner->hasParent() && isTargetType(owner->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        return owner->pParent();
    return owner;
}

DevicePtr CMFacade::array(const DevicePtr& device) {
    if (!device.get()) return device;
    DevicePtr taken = device;
    // The order matters: data drive, then transient data drive, then spare. The first association
    // present decides, even when it holds no device, in which case the given device stays the
    // candidate.
    for (const char* association :
         {ASSOCIATION_DATA_DRIVE, ASSOCIATION_TRANSIENT_DATA_DRIVE, ASSOCIATION_SPARE_DRIVE}) {
        if (!device->hasAssociation(association)) continue;
        const Common::shared_ptr<Core::DeviceAssociation> found = device->getAssociation(association);
        if (found->beginDevice() != found->endDevice()) taken = *found->beginDevice();
        break;
    }
    // For a logical drive the answer is the parent of the device passed in, not of the associated
    // one. A logical drive without associations thus gives its own parent.
    if (isTargetType(taken, ATTR_VALUE_TYPE_LOGICAL_DRIVE)) return device->pParent();
    // A candidate of some other known type means no array was found, and the device comes back
    // unchanged. A candidate without a type is passed on as it is.
    if (taken->hasAttribute(ATTR_NAME_TYPE) && !isTargetType(taken, ATTR_VALUE_TYPE_ARRAY)) return device;
    return taken;
}

bool CMFacade::isDriveArrayType(const DevicePtr& first, const DevicePtr& second) {
    // Both must have the attribute: two drives without an interface would otherwise compare as
    // equal empty texts and count as alike.
    return first.get() && second.get() && first->hasAttribute(ATTR_NAME_INTERFACE) &&
           second->hasAttribute(ATTR_NAME_INTERFACE) &&
           attributeText(first, ATTR_NAME_INTERFACE) == attributeText(second, ATTR_NAME_INTERFACE);
}

std::vector<DevicePtr> CMFacade::initiatorList(const DevicePtr& device) {
    std::vector<DevicePtr> initiators;
    if (!device.get()) return initiators;
    // Initiators are sought at every depth the downward search reaches, not just among direct
    // children.
    Core::DeviceFinder finder(device);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_INITIATOR));
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    for (auto it = found.begin(); it != found.end(); ++it) initiators.push_back(*it);
    return initiators;
}

std::string CMFacade::toOneIndex(const std::string& number) { return shifted(number, 1); }

// The reverse of toOneIndex within the int range: "1" gives "0". A typed "0" gives "-1" and is not
// held at zero, so it does not turn into the first bus.
std::string CMFacade::toZeroIndex(const std::string& number) { return shifted(number, -1); }
