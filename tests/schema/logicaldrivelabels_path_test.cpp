// The way to a logical drive that the label erasers' block reads and writes
// name: 0 when the drive sits below a storage system, 1 below a controller
// of the host, whatever lies between.
#include <gtest/gtest.h>

#include <vector>

#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/logicaldriveblocks.h"
#include "schema/modroot.h"

namespace {

using Schema::DevicePtr;

// What ScriptedHolder keeps of a request: the command byte, the detail field, which carries the
// block number, and the extra field, where the path indicator is expected.
struct SentBlockRequest {
    unsigned char opcode;
    unsigned int block;
    unsigned int extra;
};

// A holder of the given kind that answers every block read with a marked
// boot record and records every request.
class ScriptedHolder : public Common::CloneableInherit<Core::DeviceComposite, DevicePtr, ScriptedHolder>,
                       public BMICDevice {
public:
    // The type attribute is the one thing that differs between a storage system and a host
    // controller here, since both are played by this same class.
    explicit ScriptedHolder(const char* type) {
        Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, type));
    }
    bool isRemote() const override { return false; }
    uint16_t maxLogicalUnits() const override { return 32; }
    uint16_t maxPhysicalUnits() const override { return 128; }
    // Records the request before answering, so sent keeps the order of the calls. The length check
    // keeps the two marker bytes, 510 and 511, inside the caller's buffer; 0x55 0xAA is the
    // closing mark of a boot record.
    bool sendBMICCommand(BMICRequest& request) const override {
        sent.push_back(SentBlockRequest{request.command, request.detail, request.extra});
        if (request.transferType == BMICRequest::READ && request.bufferLength >= 512) {
            unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
            bytes[510] = 0x55;
            bytes[511] = 0xAA;
        }
        return true;
    }
    uint32_t readSizeFromCacheFor(const unsigned char&) override { return 0; }
    void WriteSizeToCacheFor(const unsigned char&, const unsigned int&) override {}
    bool operator==(const Core::Device& other) const override { return this == &other; }

    // Mutable because sendBMICCommand is const and still has to append to it.
    mutable std::vector<SentBlockRequest> sent;

protected:
    Common::string toStringImpl() const override { return "scripted holder"; }
    Core::OperationReturn performImpl(Core::VisitorDevice&) override { return Core::OperationReturn(); }
};

struct PathCase {
    const char* what;
    const char* holderType;
    bool underArray;
    unsigned int indicator;
};

class LabelBlockPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(LabelBlockPath, BootRecordEraserNamesTheWayToTheDrive) {
    const PathCase& c = GetParam();
    Schema::ModRoot root;
    // The raw pointer is kept to read sent later; holderPtr owns the object, so it must live until
    // the last check.
    ScriptedHolder* holder = new ScriptedHolder(c.holderType);
    DevicePtr holderPtr(holder);
    root.getDevicePtr()->receive(holderPtr);
    DevicePtr parent = holderPtr;
    // The optional array adds a level between holder and drive, which must not change the
    // indicator: the search for the holder cannot stop at the direct parent.
    if (c.underArray) {
        parent = DevicePtr(new Schema::Array(0, LogicalDriveMap(), PhysicalDriveMap(128), PhysicalDriveMap(128),
                                             PhysicalDriveMap(128), PhysicalDriveMap(128), PhysicalDriveMap(128)));
        holderPtr->receive(parent);
    }
    DevicePtr drivePtr(new Schema::LogicalDrive(3, 0, false, ""));
    parent->receive(drivePtr);
    Schema::LogicalDrive& drive = static_cast<Schema::LogicalDrive&>(*drivePtr);

    EXPECT_EQ(c.indicator, Schema::blockPathIndicator(drive)) << c.what;
    Schema::DeleteMBR(drive);
    // Fatal on purpose, because the next lines index elements 0 and 1.
    ASSERT_EQ(2u, holder->sent.size()) << c.what;
    EXPECT_EQ(0x20, holder->sent[0].opcode);
    EXPECT_EQ(0x30, holder->sent[1].opcode);
    // Both requests must name block 0, where a boot record lies, and the same way to the drive, so
    // that the write lands where the read came from.
    for (const SentBlockRequest& sent : holder->sent) {
        EXPECT_EQ(0u, sent.block) << c.what;
        EXPECT_EQ(c.indicator, sent.extra) << c.what;
    }
}

namespace SS = Interface::StorageMod::StorageSystem;
namespace AC = Interface::StorageMod::ArrayController;

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelBlockPath,
    ::testing::Values(PathCase{"array of a storage system", SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM, true, 0},
                      PathCase{"directly below a storage system", SS::ATTR_VALUE_TYPE_STORAGE_SYSTEM, false, 0},
                      PathCase{"array of a host controller", AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, true, 1},
                      PathCase{"directly below a host controller", AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, false, 1}));

// With no parent at all the indicator is 1, the same as below a host controller, so a result of 1
// does not prove that a controller was found.
TEST(LabelBlockPathWithoutHolder, CountsAsTheHostsController) {
    Schema::LogicalDrive loose(1, 0, false, "");
    EXPECT_EQ(1u, Schema::blockPathIndicator(loose));
}

}  // namespace
