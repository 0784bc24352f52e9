// The shell's access to the device model: device types, walks and names, drive and array
// lookups by the ids the shell prints, the shift between the shell's one-based numbers and the
// model's zero-based ones, the options an operation offers for its arguments, the command-line
// values checked and rewritten into the values operations take, and the report of a failed
// operation. It keeps no state.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/ctlsharedptr.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/deviceoperation.h"
#include "cli/base/clierror.h"

typedef Common::shared_ptr<Core::Device> DevicePtr;
typedef Common::shared_ptr<Core::DeviceOperation> OperationPtr;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;
// Arguments of an operation as (attribute name, value), in the order they are checked.
typedef std::vector<std::pair<std::string, std::string>> CNameValueList;

namespace Common {
// The devices the shell lists below a device: an array's data and spare drives, or a
// controller's or storage system's unassigned drives, then its own children, in that order;
// only those of the type when it is not empty.
std::vector<DevicePtr> getChildren(const DevicePtr& device, const std::string& type);
}  // namespace Common

// The text of a device's attribute, empty when the device does not have it.
std::string attributeText(const DevicePtr& device, const char* name);
// True when the device has the attribute and its text is the value.
bool hasAttributeValue(const DevicePtr& device, const char* name, const std::string& value);

// The text cut before its first "*" (the tag a range expansion puts on the ids it generates).
std::string StripSkippableTag(const std::string& text);

class CMFacade {
public:
    // True when the device's type is the value.
    static bool isTargetType(const DevicePtr& device, const std::string& type);
    static bool isTargetType(const DevicePtr& device, const char* type);
    // The nearest device at or above the device that is a storage system, or the device itself.
    static DevicePtr storagesystem(const DevicePtr& device);
    // The shell's names of a device: "logicaldrive 2", "physicaldrive 1E:2:3", "array A", a
    // controller's or storage system's display name, else its unique id. A width of 6 zero-fills
    // every number to five characters (the form sort keys compare); 0 names as displayed.
    static std::string deviceName(const DevicePtr& device, unsigned width);
    static std::string ldName(const DevicePtr& device, unsigned width);
    static std::string pdName(const DevicePtr& device, unsigned width);
    static std::string arrayName(const DevicePtr& device);
    // The controller of a device (the first controller of a storage system), or the top of the tree.
    static DevicePtr controller(const DevicePtr& device);
    // Where the configuration of a device's drives is kept and its arrays are made: its controller,
    // or the storage system that controller belongs to.
    static DevicePtr configurationHolder(const DevicePtr& device);
    // The array of a device: itself for an array, a logical drive's parent, the first array a
    // data, transient or spare drive belongs to; otherwise the device itself.
    static DevicePtr array(const DevicePtr& device);
    // The text preceded by zeros to width - 1 characters; a text that long or longer, or width 0,
    // leaves it as it is.
    static std::string padDigits(const std::string& text, unsigned width);
    // True when the first drive (or tape drive) below the device is addressed by box and bay,
    // or carries a port.
    static bool isBoxBay(const DevicePtr& device, bool tape);
    static bool isPortBoxBay(const DevicePtr& device, bool tape);
    // The drive the id components name below a controller, storage system or among an array's
    // data drives; an empty pointer when none does.
    static DevicePtr findDrive(const DevicePtr& device, const std::vector<std::string>& ids, bool unassignedOnly);
    // The number plus or minus one, as text; a text without a number reads as 0.
    static std::string toOneIndex(const std::string& number);
    static std::string toZeroIndex(const std::string& number);
    // The display text of the device's value of the attribute, else of its storage-system
    // parent's value; empty when neither has it.
    static std::string attrVal(const DevicePtr& device, const char* name);
    // True when both devices carry one drive interface type.
    static bool isDriveArrayType(const DevicePtr& first, const DevicePtr& second);
    // The initiators at and below the device, in tree order.
    static std::vector<DevicePtr> initiatorList(const DevicePtr& device);

    // The drives a drive list ("all", "allunassigned", empty, or ids joined by ",") names below
    // the device, only those of the interface when it is not empty. On failure the message
    // receives why and the drives found before are returned. namedUnassigned tells that every
    // drive named one by one is unassigned, rangeUnassigned that a range found one.
    static std::vector<DevicePtr> getPDList(const DevicePtr& device, std::string& message, const std::string& drives,
                                            const std::string& interfaceType, bool& namedUnassigned,
                                            bool& rangeUnassigned);
    // The array whose data drives are exactly the drives; the message receives why not.
    static DevicePtr getArray(const std::vector<DevicePtr>& drives, std::string& message);

    // The argument's value that the operation's tree for the device holds (its class's over its
    // root's); false, the value untouched, when neither holds one.
    static bool capAttrVal(const DevicePtr& device, const OperationPtr& operation, const std::string& name,
                           std::string& value);
    // True when the argument's class offers exactly the value.
    static bool hasCapOption(const DevicePtr& device, const OperationPtr& operation, const std::string& name,
                             const std::string& value);
    // The instance of the class that the value selects ("default", "current" and, for a size,
    // "max" and a number of MB within the range included), or an empty pointer.
    static CapabilityPtr hasCapOption2(const CapabilityPtr& capabilityClass, const std::string& name,
                                       const std::string& value);
    // The options of a class as the shell lists them below a "?" query or a refused value.
    static std::string capOptions(const CapabilityPtr& capabilityClass, const std::string& name);
    static std::string capOptionsEx(const DevicePtr& device, const OperationPtr& operation, const std::string& name);
    // "keyword=value" is not a valid option for the device.
    static std::string capError(const DevicePtr& device, const std::string& name, const std::string& value);
    // The command-line keyword of an argument, or the attribute name itself.
    static std::string attrNameToKeyword(const std::string& name);
    // The usable-size limits in blocks that the operation's tree gives a logical drive of the
    // RAID level, stripe size and sectors; false, the outputs untouched, when it gives none.
    static bool GetMinMaxBlocks(const DevicePtr& device, const OperationPtr& operation, const std::string& raid,
                                const std::string& stripe, const std::string& sectors, std::string& minimum,
                                std::string& maximum);

    // The attribute value that a command-line value of the argument stands for, or the value.
    static std::string toConfigMod(const std::string& name, const std::string& value);
    // Checks every argument against the tree of the device's operation of that name, each within
    // the value chosen before it, and rewrites the values into those the operation takes ("default"
    // where it is to be left to the operation). False, with the reason reported or a query
    // answered, when nothing is to be performed; also when an error was reported before.
    static bool processParams(const DevicePtr& device, const std::string& operationName, CNameValueList& params,
                              CError::Report report);

    bool isInvariant() const { return true; }
};
