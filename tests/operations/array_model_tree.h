// Hand-built trees for the array model: a scripted unit (an array controller, or a storage
// system with a controller beside its arrays), one array of data and spare drives, and its
// logical drives with the attributes the readers publish.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/clog.h"
#include "common/conversion.h"
#include "common/outputstream.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "tests/support/scripted_unit.h"

namespace ArrayModelTesting {

using ScriptedUnits::DevicePtr;
using ScriptedUnits::LevelOffer;
using ScriptedUnits::ScriptedUnit;
namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace SS = Interface::StorageMod::StorageSystem;

inline std::string text(const Common::string& s) { return std::string(s.c_str(), s.size()); }

// A map of `width` drives holding the given drive numbers.
inline PhysicalDriveMap drives(std::initializer_list<unsigned int> numbers, unsigned int width = 128) {
    PhysicalDriveMap map(width);
    for (unsigned int n : numbers) map.set(n, true);
    return map;
}

// What the logical-drive reader publishes; parityGroups < 0 publishes no group count.
struct LogicalDriveSpec {
    unsigned short number;
    const char* raid;
    unsigned long long offset;
    unsigned long long blocksPerDrive;
    unsigned long long useable;
    unsigned short stripe;
    unsigned char drivesForFaultTolerance;
    int parityGroups = -1;
    unsigned char sectors = 32;
};

template <class T>
void publish(Core::Device& device, const char* name, const T& value) {
    device.Receive(Core::Attribute(name, Conversion::toString(value)));
}

class ArrayTree {
public:
    // A local controller (type ARRAY_CONTROLLER) or a storage system with a controller beside
    // the array; the unit answers every controller command.
    explicit ArrayTree(const char* unitType = AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, uint16_t logical = 32,
                       uint16_t physical = 128)
        : m_unit(new ScriptedUnit(unitType, logical, physical)), unitPtr(m_unit) {
        root.getDevicePtr()->receive(unitPtr);
        controllerPtr = unitPtr;
        if (std::string(unitType) == SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM) {
            controllerPtr = DevicePtr(new Schema::ArrayController(0, true, logical, physical, "KDXC00001"));
            unitPtr->receive(controllerPtr);
        }
        publish(*unitPtr, SS::ATTR_NAME_PHYSICAL_DRIVE_COUNT, 12u);
        publish(*controllerPtr, AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, 0u);
    }

    ScriptedUnit& unit() { return *m_unit; }

    // `logicalDrives` is the array's map of logical-drive numbers as discovery would set it.
    DevicePtr addArray(const PhysicalDriveMap& data, const PhysicalDriveMap& spares, unsigned long long totalBlocks,
                       unsigned int risBlocks, const LogicalDriveMap& logicalDrives = LogicalDriveMap()) {
        PhysicalDriveMap none(static_cast<unsigned int>(data.size()));
        array = DevicePtr(new Schema::Array(0, logicalDrives, data, none, spares, none, none));
        unitPtr->receive(array);
        publish(*array, A::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, totalBlocks);
        publish(*array, A::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE, risBlocks);
        return array;
    }

    DevicePtr addLogicalDrive(const LogicalDriveSpec& spec) {
        DevicePtr drive(new Schema::LogicalDrive(spec.number, 0, false, ""));
        array->receive(drive);
        publish(*drive, LD::ATTR_NAME_RAID, Common::string(spec.raid));
        publish(*drive, LD::ATTR_NAME_DATA_OFFSET, spec.offset);
        publish(*drive, LD::ATTR_NAME_BLOCKS_PER_DRIVE, spec.blocksPerDrive);
        publish(*drive, LD::ATTR_NAME_USEABLE_BLOCKS, spec.useable);
        publish(*drive, LD::ATTR_NAME_STRIPE_SIZE, spec.stripe);
        publish(*drive, LD::ATTR_NAME_DRIVES_FOR_FAULT_TOLERANCE, spec.drivesForFaultTolerance);
        publish(*drive, LD::ATTR_NAME_SECTORS, spec.sectors);
        publish(*drive, LD::ATTR_NAME_BLOCK_SIZE, 512u);
        if (spec.parityGroups >= 0) publish(*drive, LD::ATTR_NAME_PARITY_GROUP_COUNT, spec.parityGroups);
        return drive;
    }

    // The unit's reader offers these levels, as the controller or storage-system reader would.
    void offerLayouts(const std::vector<LevelOffer>& offers) {
        const char* reader = std::string(text(unitPtr->getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE))) ==
                                     AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER
                                 ? AC::OPERATION_READ_ARRAY_CONTROLLER_INFO
                                 : SS::OPERATION_READ_STORAGE_SYSTEM_INFO;
        m_unit->offer(Common::shared_ptr<Core::DeviceOperation>(
            new ScriptedUnits::CapabilityReader(reader, ScriptedUnits::layoutTree(offers))));
    }

    void transformationCache(unsigned int blocks) {
        publish(*controllerPtr, AC::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, blocks);
    }

    Schema::ModRoot root;

private:
    ScriptedUnit* m_unit;

public:
    DevicePtr unitPtr;
    DevicePtr controllerPtr;
    DevicePtr array;
};

// Little-endian fields of a record.
inline void put(unsigned char* bytes, unsigned int offset, unsigned long long value, unsigned int width) {
    for (unsigned int i = 0; i < width; ++i) bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

inline unsigned long long field(const std::vector<unsigned char>& bytes, unsigned int offset, unsigned int width) {
    unsigned long long value = 0;
    for (unsigned int i = width; i > 0; --i) value = (value << 8) | bytes.at(offset + i - 1);
    return value;
}

// Fields of the sensed record that the model must send back as the controller reported them.
struct KeptField {
    unsigned int offset;
    unsigned int width;
    unsigned long long value;
};

inline const std::vector<KeptField>& keptFields() {
    static const std::vector<KeptField> kFields = {
        {0, 4, 0xA0001234},         // dwSignature
        {4, 2, 2},                  // wCPCPort
        {24, 2, 512},               // wBlockSize
        {33, 1, 0xA5},              // bTranslationSignature of the parameter table
        {37, 1, 0x5A},              // bMaxECCBurst of the parameter table
        {73, 1, 1},                 // bBIOSDisableFlag
        {74, 4, 0x00C0FFEE},        // dwBlocksOnVolume
        {78, 4, 0x00ABCDEF},        // dwBlocksPerDrive
        {234, 8, 0x1122334455ull},  // qwExtendedOffsetToData
        {242, 8, 0x66778899AAull},  // qwExtendedBlocksPerDrive
    };
    return kFields;
}

// The controller's answer to a configuration sense: the kept marks, stale maps and geometry
// the model must replace, a fault-tolerance mode no level of the model has, and the record's
// total length (with the extended maps' offsets when it is longer than the fixed part).
inline void senseConfiguration(BMICDevice::BMICRequest& request, unsigned int totalLength = 512,
                               unsigned int driveMapOffset = 0, unsigned int spareMapOffset = 0) {
    unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
    if (bytes == nullptr || request.bufferLength < 512) return;
    for (const KeptField& kept : keptFields()) put(bytes, kept.offset, kept.value, kept.width);
    put(bytes, 12, 0x99, 2);
    put(bytes, 46, 0xFFFFFFFF, 4);
    put(bytes, 52, 0xFFFFFFFF, 4);
    for (unsigned int i = 98; i < 130; ++i) bytes[i] = 0xFF;
    put(bytes, 16, 0x7777, 8);
    put(bytes, 250, driveMapOffset, 2);
    put(bytes, 252, spareMapOffset, 2);
    put(bytes, 256, totalLength, 4);
}

// A settings operation that records the order of performs and answers a fixed status.
class RecordedSetting : public Core::DeviceOperation {
public:
    RecordedSetting(const char* name, const char* status, std::vector<std::string>& log)
        : DeviceOperation(TYPE_MODIFIER_ALL), m_name(name), m_status(status), m_log(log) {}
    Core::OperationReturn visit(Core::Device&) override {
        std::string entry = m_name;
        for (const_iterator it = beginArgument(); it != endArgument(); ++it)
            entry += " " + text((*it).second.first) + "=" + text(Common::string((*it).second.second));
        m_log.push_back(entry);
        return Core::OperationReturn(m_status);
    }

protected:
    Common::string nameImpl() const override { return m_name; }
    EnOperationType eTypeImpl() const override { return TYPE_WRITE; }

private:
    const char* m_name;
    const char* m_status;
    std::vector<std::string>& m_log;
};

// Collects what the logger writes while it lives.
class LoggedLines {
public:
    LoggedLines() : m_stream(new Common::OutputStreamToBuffer) {
        Common::Logger().RegisterOutputStream(Common::shared_ptr<Common::OutputStream>(m_stream));
    }
    ~LoggedLines() { Common::Logger().UnRegisterAllOutputStreams(); }
    bool contains(const char* line) {
        m_stream->Collect();
        return text(m_stream->buffer()).find(line) != std::string::npos;
    }

private:
    Common::OutputStreamToBuffer* m_stream;
};

}  // namespace ArrayModelTesting
