// A scripted controller for the settings operations: each sense answers the record the test
// stored for its opcode, chosen opcodes fail, and every command sent can be read back with the
// bytes it carried. Arguments are set on an operation as a caller would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/deviceoperation.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "tests/operations/array_model_tree.h"
#include "tests/support/scripted_unit.h"

namespace SettingsTesting {

using ArrayModelTesting::field;
using ArrayModelTesting::put;
using ArrayModelTesting::text;
using ScriptedUnits::DevicePtr;
using ScriptedUnits::ScriptedUnit;
namespace AC = Interface::StorageMod::ArrayController;
namespace OR = Interface::KELMMod::OperationReturn;
namespace CAP = Interface::KELMMod::Capability;

inline void setArgument(Core::DeviceOperation& operation, const char* name, const std::string& value,
                        Core::DeviceOperation::EnAction action = Core::DeviceOperation::ACTION_SET) {
    operation.SetArgument(Core::DeviceOperation::Argument(
        action, Core::Attribute(name, Core::AttributeValue(Common::string(value.c_str())))));
}

inline void set(const DevicePtr& device, const char* name, const std::string& value) {
    device->Receive(Core::Attribute(name, Core::AttributeValue(Common::string(value.c_str()))));
}

class ScriptedController {
public:
    explicit ScriptedController(const char* type = AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, uint16_t logical = 32,
                                uint16_t physical = 128)
        : m_unit(new ScriptedUnit(type, logical, physical)), unitPtr(m_unit) {
        root.getDevicePtr()->receive(unitPtr);
        m_unit->script.answer = [this](BMICDevice::BMICRequest& request, size_t) { return answer(request); };
    }

    ScriptedUnit& unit() { return *m_unit; }

    // An array of the given data drives below the unit.
    DevicePtr addArray(std::initializer_list<unsigned int> data, std::initializer_list<unsigned int> spares = {}) {
        PhysicalDriveMap none(128u);
        DevicePtr array(new Schema::Array(static_cast<unsigned short>(arrays++), LogicalDriveMap(),
                                          ArrayModelTesting::drives(data), none, ArrayModelTesting::drives(spares),
                                          none, none));
        unitPtr->receive(array);
        return array;
    }
    // A logical drive of the array, numbered as the controller numbers it.
    static DevicePtr addLogicalDrive(const DevicePtr& array, unsigned short number) {
        DevicePtr drive(new Schema::LogicalDrive(number, 0, false, ""));
        array->receive(drive);
        return drive;
    }

    // The record a sense of the opcode answers with, zero-filled to `length` bytes.
    // The names of the parameter block (bytes 18 to 113) hold text, as a controller keeps them.
    static void namesAsText(std::vector<unsigned char>& parameters) {
        for (size_t i = 18; i < 114 && i < parameters.size(); ++i)
            parameters[i] = static_cast<unsigned char>('A' + i % 26);
    }
    std::vector<unsigned char>& record(uint8_t opcode, size_t length = 512) {
        std::vector<unsigned char>& bytes = senses[opcode];
        if (bytes.size() < length) bytes.resize(length, 0);
        return bytes;
    }
    void fail(uint8_t opcode) { failing.insert(opcode); }

    const std::vector<SentBmicRequest>& sent() const { return m_unit->script.sent(); }
    std::vector<unsigned int> opcodes() const {
        std::vector<unsigned int> codes;
        for (const SentBmicRequest& request : sent()) codes.push_back(request.command);
        return codes;
    }
    // The bytes of the nth command sent with the opcode; fails the test when there is none.
    const SentBmicRequest& command(uint8_t opcode, size_t nth = 0) const {
        for (const SentBmicRequest& request : sent())
            if (request.command == opcode && nth-- == 0) return request;
        ADD_FAILURE() << "no command " << unsigned(opcode);
        static const SentBmicRequest none{};
        return none;
    }

    Schema::ModRoot root;

private:
    bool answer(BMICDevice::BMICRequest& request) {
        if (failing.count(request.command)) {
            request.lowLevelStatus = 5;
            return false;
        }
        auto found = senses.find(request.command);
        if (request.transferType == BMICDevice::BMICRequest::READ && found != senses.end() && request.buffer) {
            const size_t n = std::min<size_t>(found->second.size(), request.bufferLength);
            std::copy(found->second.begin(), found->second.begin() + n, static_cast<unsigned char*>(request.buffer));
        }
        return true;
    }

    ScriptedUnit* m_unit;
    unsigned int arrays = 0;
    std::map<uint8_t, std::vector<unsigned char>> senses;
    std::set<uint8_t> failing;

public:
    DevicePtr unitPtr;
};

// A unit in good order that holds a logical drive and a working physical drive, as the shared
// controller rules want it.
inline void configure(const DevicePtr& unit) {
    set(unit, AC::ATTR_NAME_STATUS, AC::ATTR_VALUE_STATUS_OK);
    set(unit, Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT, "1");
    DevicePtr drive(new Schema::PhysicalDrive(nullptr, 0, Schema::PhysicalDrive::DATA));
    unit->receive(drive);
    set(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_STATUS,
        Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_OK);
}

// Performs a new operation, its arguments set beforehand, on the device as a caller would; the
// device's perform takes the operation over.
inline Core::OperationReturn performOn(const DevicePtr& device, Core::DeviceOperation* operation) {
    return device->perform(Common::shared_ptr<Core::DeviceOperation>(operation));
}

inline std::string status(const Core::OperationReturn& result) {
    return text(result.getValueFor(OR::ATTR_NAME_STATUS));
}

// The values of a capability class in order, each with "*" when default and "!" when current.
inline std::vector<std::string> offered(const Common::shared_ptr<Core::Capability>& node) {
    std::vector<std::string> values;
    if (node.get() == nullptr) return values;
    const Common::string name = node->getValueFor(CAP::ATTR_NAME_ATTRIBUTE_NAME);
    for (auto it = node->beginChild(); it != node->endChild(); ++it) {
        std::string value = text((*it)->getValueFor(name));
        if ((*it)->getValueFor(CAP::ATTR_NAME_DEFAULT_VALUE) == CAP::ATTR_VALUE_DEFAULT_VALUE_TRUE) value += "*";
        if ((*it)->getValueFor(CAP::ATTR_NAME_CURRENT_VALUE) == CAP::ATTR_VALUE_CURRENT_VALUE_TRUE) value += "!";
        values.push_back(value);
    }
    return values;
}

// The child class of a node that describes the argument, or an empty pointer.
inline Common::shared_ptr<Core::Capability> classFor(const Common::shared_ptr<Core::Capability>& node,
                                                     const char* argument) {
    for (auto it = node->beginChild(); it != node->endChild(); ++it)
        if ((*it)->getValueFor(CAP::ATTR_NAME_ATTRIBUTE_NAME) == argument) return *it;
    return Common::shared_ptr<Core::Capability>();
}

// The argument names of a node's child classes, in order.
inline std::vector<std::string> classNames(const Common::shared_ptr<Core::Capability>& node) {
    std::vector<std::string> names;
    for (auto it = node->beginChild(); it != node->endChild(); ++it)
        names.push_back(text((*it)->getValueFor(CAP::ATTR_NAME_ATTRIBUTE_NAME)));
    return names;
}

// The instance of a class holding the value.
inline Common::shared_ptr<Core::Capability> instanceFor(const Common::shared_ptr<Core::Capability>& node,
                                                        const std::string& value) {
    const Common::string name = node->getValueFor(CAP::ATTR_NAME_ATTRIBUTE_NAME);
    for (auto it = node->beginChild(); it != node->endChild(); ++it)
        if (text((*it)->getValueFor(name)) == value) return *it;
    return Common::shared_ptr<Core::Capability>();
}

inline std::string reasonOf(const Core::FilterReturn& verdict) {
    if (verdict) return "available";
    return text(verdict.getValueFor(Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
}

}  // namespace SettingsTesting
