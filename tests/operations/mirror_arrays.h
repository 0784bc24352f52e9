// Arrays to join and split on a hand-built storage system whose controller can split mirrors:
// each array with its number, unique id and drive interface, its logical drives as the reader
// publishes them, and its data drives as physical drives of the unit.
#pragma once

#include <cstring>
#include <vector>

#include "tests/operations/transformation_tree.h"

namespace MirrorTesting {

using namespace TransformationTesting;
const char* const UNIQUE_ID = Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID;

// A logical drive's place and size: number, RAID level, data offset and size in blocks.
struct Volume {
    unsigned short number;
    const char* raid;
    unsigned long long offset;
    unsigned long long blocks;
};

class MirrorArrays : public TransformableArray {
protected:
    MirrorArrays() : TransformableArray(SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM) { splitsMirrors(true); }

    // The identify flag (byte 145 bit 4) by which the controller announces mirror splitting.
    void splitsMirrors(bool splits) {
        Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
        std::memset(identify.get(), 0, sizeof(_IDENTIFY_CONTROLLER));
        reinterpret_cast<unsigned char*>(identify.get())[145] = splits ? 0x10 : 0;
        static_cast<Schema::ArrayController&>(*tree.controllerPtr).InitializeSupport(identify);
    }

    // An array "A-<number>" of the drives (unique ids "PD<n>"), holding the logical drives
    // (unique ids "LD<n>"), all in good order.
    DevicePtr mirrorArray(unsigned short number, std::initializer_list<unsigned int> data,
                          const std::vector<Volume>& volumes) {
        LogicalDriveMap numbers;
        for (const Volume& v : volumes) numbers.set(v.number, true);
        tree.addArray(drives(data), PhysicalDriveMap(128), 100000, 2048, numbers);
        const DevicePtr made = tree.array;
        publish(*made, A::ATTR_NAME_ARRAY_NUMBER, number);
        publish(*made, UNIQUE_ID, Common::string(("A-" + std::to_string(number)).c_str()));
        publish(*made, A::ATTR_NAME_STATUS, Common::string(A::ATTR_VALUE_STATUS_OK));
        publish(*made, A::ATTR_NAME_INTERFACE, Common::string("SAS"));
        for (unsigned int n : data) physicalDrive(n, PD::ATTR_VALUE_DRIVE_TYPE_DATA, 100000);
        for (const Volume& v : volumes) {
            const DevicePtr drive = tree.addLogicalDrive({v.number, v.raid, v.offset, 1000, v.blocks, 128, 0});
            publish(*drive, UNIQUE_ID, Common::string(("LD" + std::to_string(v.number)).c_str()));
            publish(*drive, LD::ATTR_NAME_STATUS, Common::string(LD::ATTR_VALUE_STATUS_OK));
            publish(*drive, LD::ATTR_NAME_TOTAL_BLOCKS, v.blocks);
            publish(*drive, LD::ATTR_NAME_ARRAY_ACCELERATOR, Common::string(LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED));
        }
        return made;
    }

    DevicePtr logicalDriveOf(const DevicePtr& array, unsigned short number) {
        for (Core::DeviceIterator it = array->beginChild(); it != array->endChild(); ++it)
            if (text((*it)->getValueFor(LD::ATTR_NAME_DRIVE_NUMBER)) == std::to_string(number)) return *it;
        return DevicePtr();
    }

    // The join/split commands sent, each with its configuration sense before it: the units in order.
    std::vector<unsigned int> unitsOf(unsigned char opcode) {
        std::vector<unsigned int> units;
        for (const SentBmicRequest& sent : sentWith(opcode)) units.push_back(sent.unit);
        return units;
    }

    // Every command sent, as (opcode, logical drive) in order.
    std::vector<std::pair<unsigned int, unsigned int>> commandSequence() {
        std::vector<std::pair<unsigned int, unsigned int>> sequence;
        for (const SentBmicRequest& sent : tree.unit().script.sent()) sequence.push_back({sent.command, sent.unit});
        return sequence;
    }

    // The record carries the fields given and, beside them, what the controller reported.
    static void expectRecord(const std::vector<unsigned char>& record, const std::vector<KeptField>& written) {
        for (const KeptField& f : written) EXPECT_EQ(f.value, field(record, f.offset, f.width)) << "at " << f.offset;
        for (const KeptField& kept : keptFields()) EXPECT_EQ(kept.value, field(record, kept.offset, kept.width));
    }

    static std::string reasonOf(const Common::shared_ptr<Core::Filter>& filter, const DevicePtr& device) {
        const Core::FilterReturn verdict = filter->apply(device);
        return verdict ? std::string("available") : TransformationTesting::reasonOf(verdict);
    }
};

}  // namespace MirrorTesting
