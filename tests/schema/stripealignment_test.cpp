// The stripe alignment a controller allows: its identify data first, then
// its model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "schema/logicaldrive.h"
#include "schema/modroot.h"
#include "schema/storagesystem.h"

namespace {

using Schema::DevicePtr;
namespace AC = Interface::StorageMod::ArrayController;

// A controller that answers the identify command from a script.
class ScriptedController : public Common::CloneableInherit<Core::DeviceComposite, DevicePtr, ScriptedController>,
                           public BMICDevice {
public:
    // The constructor feeds the controller its own attributes, so the tree sees an ordinary array
    // controller. A null model leaves the name attribute out altogether, which is a different case
    // from an unknown name.
    ScriptedController(unsigned short raid45, unsigned short raid6, bool succeeds, const char* model)
        : m_raid45(raid45), m_raid6(raid6), m_succeeds(succeeds) {
        Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, AC::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
        if (model != nullptr) Receive(Core::Attribute(AC::ATTR_NAME_CONTROLLER_NAME, model));
    }
    bool isRemote() const override { return false; }
    uint16_t maxLogicalUnits() const override { return 32; }
    uint16_t maxPhysicalUnits() const override { return 128; }
    bool sendBMICCommand(BMICRequest& request) const override {
        // The method is const, so what it records goes into mutable members that the test reads
        // back afterwards.
        ++sent;
        opcode = request.command;
        length = request.bufferLength;
        read = request.transferType == BMICRequest::READ;
        // A failing controller still leaves its bytes in the buffer.
        unsigned char* bytes = static_cast<unsigned char*>(request.buffer);
        // Each limit is stored low byte first: 1024 is 0x0400, so byte 232 becomes 0x00 and byte
        // 233 becomes 0x04. The buffer must hold at least 234 bytes.
        bytes[230] = static_cast<unsigned char>(m_raid45);
        bytes[231] = static_cast<unsigned char>(m_raid45 >> 8);
        bytes[232] = static_cast<unsigned char>(m_raid6);
        bytes[233] = static_cast<unsigned char>(m_raid6 >> 8);
        // Status 2 is the SCSI check condition. The failure is reported both in the request and in
        // the return value.
        if (!m_succeeds) request.scsiStatus = 2;
        return m_succeeds;
    }
    uint32_t readSizeFromCacheFor(const unsigned char&) override { return 0; }
    void WriteSizeToCacheFor(const unsigned char&, const unsigned int&) override {}
    bool operator==(const Core::Device& other) const override { return this == &other; }

    mutable int sent = 0;
    mutable unsigned char opcode = 0;
    mutable uint32_t length = 0;
    mutable bool read = false;

protected:
    Common::string toStringImpl() const override { return "AC:scripted"; }
    Core::OperationReturn performImpl(Core::VisitorDevice&) override { return Core::OperationReturn(); }

private:
    unsigned short m_raid45;
    unsigned short m_raid6;
    bool m_succeeds;
};

struct AlignmentCase {
    const char* what;
    unsigned short raid45;
    unsigned short raid6;
    bool succeeds;
    // Null means the controller has no name attribute.
    const char* model;
    unsigned short expected;
};

class StripeAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(StripeAlignment, FromIdentifyDataOrModel) {
    const AlignmentCase& c = GetParam();
    Schema::ModRoot root;
    // The raw pointer is kept only to read the recorded command; the DevicePtr on the next line
    // owns the controller.
    ScriptedController* controller = new ScriptedController(c.raid45, c.raid6, c.succeeds, c.model);
    DevicePtr controllerPtr(controller);
    root.getDevicePtr()->receive(controllerPtr);
    DevicePtr logical(new Schema::LogicalDrive(0, 0, false, ""));
    controllerPtr->receive(logical);

    // The second argument is the default. It comes back only for a listed model without usable
    // limits; other models get 512, and a nonzero limit from a successful identify replaces both.
    EXPECT_EQ(c.expected, Schema::LogicalDrive::maxStripeAlignment(*logical, 64)) << c.what;
    // One query must cost exactly one command, whichever source decides. The 512 bytes asked for
    // cover the limits at 230 to 233.
    EXPECT_EQ(1, controller->sent);
    EXPECT_EQ(0x11, controller->opcode);
    EXPECT_EQ(512u, controller->length);
    EXPECT_TRUE(controller->read);
}

// The larger of the two limits wins, so 256 and 128 give 256. The failed cases carry 256 in both
// fields on purpose: reading the buffer despite the failure would give 256 instead of 512 or 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripeAlignment,
    ::testing::Values(AlignmentCase{"raid 4/5 limit larger", 256, 128, true, nullptr, 256},
                      AlignmentCase{"raid 6 limit larger", 0, 1024, true, nullptr, 1024},
                      AlignmentCase{"limit wins over model", 128, 0, true, "ATTR_VALUE_CONTROLLER_NAME_ORVATH", 128},
                      AlignmentCase{"listed model takes default", 0, 0, true, "ATTR_VALUE_CONTROLLER_NAME_ORVATH", 64},
                      AlignmentCase{"last listed model", 0, 0, true, "ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL", 64},
                      AlignmentCase{"other model", 0, 0, true, "ATTR_VALUE_CONTROLLER_NAME_WESKIL", 512},
                      AlignmentCase{"no model", 0, 0, true, nullptr, 512},
                      AlignmentCase{"failed identify", 256, 256, false, nullptr, 512},
                      AlignmentCase{"failed identify, listed model", 256, 256, false,
                                    "ATTR_VALUE_CONTROLLER_NAME_HALVERN", 64}));

// With no array controller above the drive, the default comes back unchanged, not the 512 used for
// an unlisted model. Defaults of 128 and 32 show that the argument itself is returned.
TEST(StripeAlignmentWithoutController, KeepsTheDefault) {
    Schema::ModRoot root;
    Schema::StorageSystem::_STORAGE_SYSTEM_PATH path;
    DevicePtr box(new Schema::StorageSystem(path, 32, 128, "CH", "p", "f"));
    root.getDevicePtr()->receive(box);
    DevicePtr logical(new Schema::LogicalDrive(0, 0, false, ""));
    box->receive(logical);
    EXPECT_EQ(128, Schema::LogicalDrive::maxStripeAlignment(*logical, 128));

    // This drive has no parent at all, so the search upwards must also cope with an empty start.
    Schema::LogicalDrive loose(1, 0, false, "");
    EXPECT_EQ(32, Schema::LogicalDrive::maxStripeAlignment(loose, 32));
}

}  // namespace
