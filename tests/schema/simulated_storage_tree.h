// A storage tree assembled by hand over the simulated library's first local
// controller: the controller, one array per set of data drives and the
// logical drives below them, with the attributes a reader would publish
// (drive number, data offset, usable blocks, status, use by the host).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "common/conversion.h"
#include "io/localarraycontrolleriterator.h"
#include "io/logicaldriveiterator.h"
#include "schema/array.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/modroot.h"

class SimulatedStorageTree {
public:
    // Every logical drive the controller lists, each under its array; the controller takes the
    // logical and physical drive counts given.
    void build(unsigned short maxLogical = 32, unsigned short maxPhysical = 128) {
        namespace LD = Interface::StorageMod::LogicalDrive;
        LocalArrayControllerIterator controllers;
        ASSERT_GT(controllers.count(), 0u);
        controllerHandle = *controllers.begin();
        controller =
            Schema::DevicePtr(new Schema::ArrayController(controllerHandle, false, maxLogical, maxPhysical, "SIM-AC"));
        rootPtr->receive(controller);
        Schema::ArrayController& bmic = static_cast<Schema::ArrayController&>(*controller);

        LogicalDriveIterator drives(controllerHandle);
        for (LogicalDriveIterator::iterator it = drives.begin(); it != drives.end(); ++it) {
            const unsigned short number = drives.getLogicalDriveNumber(*it);
            SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number, 0, 0);
            ASSERT_TRUE(sense(bmic)) << "configuration of drive " << number;
            const _LOGICAL_DRIVE_CONFIG& config = *sense.result().get();
            const std::vector<unsigned char> members(config.pbBigDriveAssignmentMap,
                                                     config.pbBigDriveAssignmentMap + 16);
            Schema::DevicePtr array = arrayOf(members);
            Schema::DevicePtr drive(
                new Schema::LogicalDrive(number, *it, drives.isLogicalDriveInUse(*it), drives.getDriveAccessName(*it)));
            const unsigned long long blocks =
                config.qwBigBlocksInLogicalDrive != 0 ? config.qwBigBlocksInLogicalDrive : config.dwBlocksOnVolume;
            const unsigned int dataOffset = config.dwDataOffset;  // the record is packed: copy before use
            publish(*drive, LD::ATTR_NAME_DATA_OFFSET, Conversion::toString(dataOffset));
            publish(*drive, LD::ATTR_NAME_USEABLE_BLOCKS, Conversion::toString(blocks));
            publish(*drive, LD::ATTR_NAME_STATUS, LD::ATTR_VALUE_STATUS_OK);
            array->receive(drive);
            logicalDrives[number] = drive;
        }
    }

    Schema::LogicalDrive& logicalDrive(unsigned short number) {
        return static_cast<Schema::LogicalDrive&>(*logicalDrives.at(number));
    }

    static void publish(Core::Device& device, const char* name, const Common::string& value) {
        device.Receive(Core::Attribute(name, Core::AttributeValue(value)));
    }

    Schema::ModRoot root;
    Schema::DevicePtr rootPtr = root.getDevicePtr();
    IMHANDLE controllerHandle = nullptr;
    Schema::DevicePtr controller;
    std::map<unsigned short, Schema::DevicePtr> logicalDrives;

private:
    Schema::DevicePtr arrayOf(const std::vector<unsigned char>& members) {
        Schema::DevicePtr& array = arrays[members];
        if (array.get() == 0) {
            PhysicalDriveMap data(128);
            for (size_t i = 0; i < members.size(); ++i) data.get()[i] = members[i];
            array = Schema::DevicePtr(new Schema::Array(
                static_cast<unsigned short>(arrays.size() - 1), LogicalDriveMap(), data, PhysicalDriveMap(128),
                PhysicalDriveMap(128), PhysicalDriveMap(128), PhysicalDriveMap(128)));
            controller->receive(array);
        }
        return array;
    }

    std::map<std::vector<unsigned char>, Schema::DevicePtr> arrays;
};
