// The per-drive flag arrays of a controller's state in a report, from canned replies: maintenance
// actions and MNP threshold violations, the drive-number offset by the controller's features, and
// the extended array of large controllers with its bound.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using DiagnosticTree::NodePtr;

// Describes one of the two flag readers, so that the same tests can run on both. A test builds a
// raw reply at these offsets, DriveFlags::read scripts it as the answer to the opcode and calls
// the reader through the member pointer, and the two member names then pick the arrays out of the
// report.
struct Reader {
    const char* structure;
    uint8_t opcode;
    unsigned int legacy;         // where element 0 lies
    unsigned int extendedField;  // where the extended array's offset lies
    unsigned int totalField;
    const char* legacyMember;
    const char* extendedMember;
    void (Operations::ReadDeviceDiagnosticInfo::*read)(BMICDevice&, DiagnosticTree::NodePtr);
};

// The legacy array starts at byte 8, so its element 255 lies at byte 263, right before the
// extended array's offset field at 264.
const Reader kMaintenance = {"MAINTENANCE_OPERATION",
                             0x17,
                             8,
                             264,
                             268,
                             "pbMaintenanceFlags",
                             "bExtendedMaintenanceFlags",
                             &Operations::ReadDeviceDiagnosticInfo::GetSenseMaintenance};
// Here the legacy array starts the reply, so element numbers and byte positions are the same, and
// the offset field follows element 255 at byte 256.
const Reader kViolations = {"SENSE_MNP_VIOLATIONS",
                            0xA3,
                            0,
                            256,
                            260,
                            "pbThresholdViolationFlags",
                            "bExtendedThresholdViolationFlags",
                            &Operations::ReadDeviceDiagnosticInfo::GetSenseMNPViolations};

// Runs a reader against a scripted controller and picks the report apart. Each read replaces the
// tree, the controller and the report, so a test can call it again and again and look only at the
// latest result.
class DriveFlags : public DiagnosticTest {
protected:
    // The reply is taken by value because its total length is written into it here. It must be
    // long enough to hold the four bytes at totalField.
    void read(const Reader& reader, std::vector<uint8_t> reply, bool sas, uint16_t maxPhysical = 128) {
        // A tree of its own each time: a tree keeps the first of two alike controllers.
        tree.reset(new Schema::ModRoot());
        controller = Schema::DevicePtr(new ScriptedController(script, "ctrl", sas, 32, maxPhysical));
        tree->getDevicePtr()->receive(controller);
        if (!sas) {
            // A parallel controller with the big drive maps (bit 7 of the controller flags).
            Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
            reinterpret_cast<unsigned char*>(identify.get())[41] = 0x80;
            // The controller works out its features from the identify data, so this must come
            // after the flag is set and before the reader asks for the drive-number offset.
            static_cast<ScriptedController&>(*controller).InitializeSupport(identify);
        }
        const uint32_t total = static_cast<uint32_t>(reply.size());
        // The reply states its own length, which lets the tests set the bound of the extended
        // array simply by the size of the vector.
        std::memcpy(&reply[reader.totalField], &total, 4);
        // The handler keeps its own copy of the reply, so it can still answer after this method
        // has returned. One test relies on that to read again.
        script.onBmic(reader.opcode, [reply](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, reply); });
        reportRoot = emptyRoot();
        (operation.*reader.read)(static_cast<ScriptedController&>(*controller), reportRoot);
    }
    // Each index child as "index>device" followed by its bit children's values and meta texts.
    std::vector<std::string> rows(const char* member) const {
        std::vector<std::string> out;
        // A member that is not in the report gives an empty node and so no rows. An empty result
        // therefore doesn't show whether the member is there, and own() is the way to check that.
        const NodePtr node = DiagnosticTree::findComposite(*reportRoot->beginChild(), member);
        for (auto index = node->beginChild(); index != node->endChild(); ++index) {
            const DiagnosticTree::ValueMap values = DiagnosticTree::valuesOf(**index);
            // Relies on each index child carrying both a value and an association, since the
            // results of find are used without a test for the end.
            std::string line = dumpValue(values.find("ATTR_NAME_VALUE")->second) + ">" +
                               dumpValue(values.find("ATTR_NAME_ASSOCIATION")->second);
            for (auto bit = (*index)->beginChild(); bit != (*index)->endChild(); ++bit) {
                const std::string dump = dumpReport(**bit);
                // Cuts off the newline that ends the dump, so that the bits of one drive stay on
                // one line.
                line += " | " + dump.substr(0, dump.size() - 1);
            }
            out.push_back(line);
        }
        return out;
    }
    // Gives the member's own line with its offset, size and value, without the index children
    // below it.
    std::string own(const char* member) const {
        const std::string dump = dumpReport(*DiagnosticTree::findComposite(*reportRoot->beginChild(), member), false);
        return dump.substr(0, dump.find('\n'));
    }

    // The controller of the latest read, kept so that a test can change its features and call the
    // reader on it once more.
    Schema::DevicePtr controller;
    NodePtr reportRoot;
    std::unique_ptr<Schema::ModRoot> tree;
};

const std::string kBlinking =
    "BIT_POSITION META_VALUE=<\"ATTR_NAME_MAINTENANCE_FLAGS\" \"ATTR_VALUE_MAINTENANCE_FLAGS_BLINKING\"> VALUE=i32:0";

// On a SAS controller the element number is the drive number. On a parallel one with big maps 128
// is taken off, in 16 bits: 130 gives 2, and 3 gives 3 - 128 = -125, shown as 65411. A set flag
// without a known meaning (0x08) still gives the drive a row, only without bits, while a zero
// element gives no row.
TEST_F(DriveFlags, EachSetElementNamesItsDriveByTheControllersOffsetAndCarriesItsFlags) {
    struct Case {
        bool sas;
        unsigned int element;
        uint8_t flags;
        std::vector<std::string> rows;
    };
    const std::string testA =
        "BIT_POSITION META_VALUE=<\"ATTR_NAME_MAINTENANCE_FLAGS\" "
        "\"ATTR_VALUE_MAINTENANCE_FLAGS_POWER_SUPPLY_LOAD_TEST_A_RUNNING\"> VALUE=i32:1";
    const std::string testB =
        "BIT_POSITION META_VALUE=<\"ATTR_NAME_MAINTENANCE_FLAGS\" "
        "\"ATTR_VALUE_MAINTENANCE_FLAGS_POWER_SUPPLY_LOAD_TEST_B_RUNNING\"> VALUE=i32:2";
    const Case cases[] = {
        {true, 5, 0x01, {"u16:5>{DEVICE_NUMBER=u16:5} | " + kBlinking}},
        {false, 130, 0x06, {"u16:130>{DEVICE_NUMBER=u16:2} | " + testA + " | " + testB}},
        {false, 3, 0x01, {"u16:3>{DEVICE_NUMBER=u16:65411} | " + kBlinking}},
        {true, 255, 0x08, {"u16:255>{DEVICE_NUMBER=u16:255}"}},
        {true, 0, 0x00, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> reply(512, 0);
        reply[kMaintenance.legacy + c.element] = c.flags;
        read(kMaintenance, reply, c.sas);
        EXPECT_EQ(c.rows, rows("pbMaintenanceFlags")) << c.element;
    }
    // A parallel controller with a small drive map numbers its elements as a SAS one does.
    std::vector<uint8_t> reply(512, 0);
    // Element 3 is used again because with the big maps it gave 65411 above. Getting 3 here shows
    // that the offset is gone.
    reply[kMaintenance.legacy + 3] = 0x01;
    read(kMaintenance, reply, false);
    Common::copy_ptr<_IDENTIFY_CONTROLLER> small;
    // A fresh identify structure, without the flag that read() sets, takes the big drive maps away
    // again.
    static_cast<ScriptedController&>(*controller).InitializeSupport(small);
    // rows() looks at the first structure under the root, so without a new root it would show the
    // report of the earlier read.
    reportRoot = emptyRoot();
    operation.GetSenseMaintenance(static_cast<ScriptedController&>(*controller), reportRoot);
    EXPECT_EQ((std::vector<std::string>{"u16:3>{DEVICE_NUMBER=u16:3} | " + kBlinking}), rows("pbMaintenanceFlags"));
}

// Element 5 has bits 0 and 1 set, and each becomes a child with a warning status, which the
// maintenance bits don't have. Element 6 has only bit 2 set, which has no text, so its row carries
// no children.
TEST_F(DriveFlags, ThresholdViolationsWarnOfEachSetFlag) {
    std::vector<uint8_t> reply(512, 0);
    reply[5] = 0x03;
    reply[6] = 0x04;
    read(kViolations, reply, true);
    const std::string flag = "BIT_POSITION META_VALUE=<\"ATTR_NAME_THRESHOLD_VIOLATION_FLAG\" ";
    EXPECT_EQ((std::vector<std::string>{"u16:5>{DEVICE_NUMBER=u16:5} | " + flag +
                                            "\"ATTR_VALUE_THRESHOLD_VIOLATION_FLAG_EXCEEDED_SINCE_POWER\"> "
                                            "STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:0 | " +
                                            flag +
                                            "\"ATTR_VALUE_THRESHOLD_VIOLATION_FLAG_EXCEEDED_SINCE_FACTORY\"> "
                                            "STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:1",
                                        "u16:6>{DEVICE_NUMBER=u16:6}"}),
              rows("pbThresholdViolationFlags"));
}

TEST_F(DriveFlags, LargeControllersAddTheExtendedArrayNumberedByItsOwnIndex) {
    for (const Reader* reader : {&kMaintenance, &kViolations}) {
        std::vector<uint8_t> reply(512, 0);
        // With the default limit of 128 physical drives the extended array must not appear. The
        // reads below raise the limit to 129, just past that.
        read(*reader, reply, false);
        EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find(reader->extendedMember)) << reader->structure;

        // The extended array of 129 elements is put right behind the first 512 bytes, so it ends
        // exactly where the reply of 641 bytes does and still counts as fitting.
        reply.assign(512 + 129, 0);
        const uint16_t at = 512;
        std::memcpy(&reply[reader->extendedField], &at, 2);
        // The last element, number 128. With the offset of the legacy array it would be drive 0 on
        // this controller, so the 128 expected below shows that the extended array uses no offset.
        reply[512 + 128] = 0x01;
        read(*reader, reply, false, 129);
        EXPECT_NE(std::string::npos, own(reader->extendedMember).find("OFFSET=u16:512 SIZE=u32:129 TYPE=\"BYTE []\""))
            << own(reader->extendedMember);
        const std::vector<std::string> extended = rows(reader->extendedMember);
        ASSERT_EQ(1u, extended.size()) << reader->structure;
        // Only the start of the row is compared, because the text of bit 0 differs between the two
        // readers.
        EXPECT_EQ(0u, extended[0].find("u16:128>{DEVICE_NUMBER=u16:128} | BIT_POSITION")) << extended[0];

        // An array said to start where it would run past the reply is shown empty.
        const uint16_t late = 600;
        // 600 + 129 = 729 is past the 641 bytes of the reply. The member is still reported with
        // the offset the controller gave, but with size 0 and no value.
        std::memcpy(&reply[reader->extendedField], &late, 2);
        read(*reader, reply, false, 129);
        EXPECT_EQ("MEMBER NAME=\"" + std::string(reader->extendedMember) +
                      "\" OFFSET=u16:600 SIZE=u32:0 TYPE=\"BYTE []\" VALUE=\"\"",
                  own(reader->extendedMember));
        EXPECT_TRUE(rows(reader->extendedMember).empty());
    }
}

// No answer is scripted for the opcode, so the command fails. The setup is done by hand because
// read() would install an answer.
TEST_F(DriveFlags, ARefusedReadLeavesOnlyItsRecord) {
    for (const Reader* reader : {&kMaintenance, &kViolations}) {
        tree.reset(new Schema::ModRoot());
        controller = Schema::DevicePtr(new ScriptedController(script, "ctrl", true));
        tree->getDevicePtr()->receive(controller);
        reportRoot = emptyRoot();
        (operation.*reader->read)(static_cast<ScriptedController&>(*controller), reportRoot);
        const std::string dump = dumpReport(*reportRoot);
        // The structure's line ends right after its name: it has no SIZE, because no data was
        // walked. The error record is its first child.
        EXPECT_EQ(0u,
                  dump.find("DIAGNOSTIC_DATA\n  STRUCTURE NAME=\"" + std::string(reader->structure) + "\"\n    ERROR "))
            << dump;
        // This also rules out member structures and their instances, whose names begin with the
        // same word.
        EXPECT_EQ(std::string::npos, dump.find("MEMBER"));
    }
}

}  // namespace
