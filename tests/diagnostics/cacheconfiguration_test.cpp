// The cache configuration status in a report, from canned replies: the accelerator of each
// logical drive that exists, the cache board, the cache flags, the disable code only while the
// cache is disabled, the NVRAM load status, and the extended map of large controllers.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <memory>
#include <vector>

#include "schema/logicaldrive.h"

namespace cacheconfiguration_test {

using DiagnosticTree::NodePtr;

// Byte offsets into the reply. The disabled map and the cache flags are four bytes wide, the
// extended offset and the disable code two; the disable flag and the NVRAM status are single
// bytes.
constexpr unsigned int kDisabledMap = 0, kDisableFlag = 8, kExtendedOffset = 9, kTotalLength = 16, kCacheFlags = 32,
                       kDisableCode = 36, kNvram = 216;

class CacheConfiguration : public DiagnosticTest {
protected:
    // Builds a controller holding the given logical drives, scripts the reply and runs the
    // operation. The drives must be in the tree before the operation runs, because accelerator
    // rows are made for the drives found there. The reply is taken by value, so a caller can alter
    // its own copy and read again.
    void read(std::vector<uint8_t> reply, const std::vector<unsigned short>& logicalDrives, uint16_t maxLogical = 32) {
        // Each call starts a new tree, so drives from an earlier read in the same test cannot add
        // rows to this one.
        tree.reset(new Schema::ModRoot());
        controller = Schema::DevicePtr(new ScriptedController(script, "ctrl", true, maxLogical, 128));
        tree->getDevicePtr()->receive(controller);
        for (unsigned short number : logicalDrives)
            controller->receive(Schema::DevicePtr(new Schema::LogicalDrive(number, nullptr, false, "")));
        const uint32_t total = static_cast<uint32_t>(reply.size());
        // Stores the actual size as the structure's length. This must come before the script is
        // set up, since the lambda copies the bytes as they are at that moment.
        std::memcpy(&reply[kTotalLength], &total, 4);
        script.onBmic(0xC1, [reply](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, reply); });
        reportRoot = emptyRoot();
        operation.GetSenseControllerCacheConfigStatus(static_cast<ScriptedController&>(*controller), reportRoot);
    }
    static std::vector<uint8_t> zeros(size_t length = 512) { return std::vector<uint8_t>(length, 0); }
    template <class T>
    static void put(std::vector<uint8_t>& bytes, unsigned int offset, T value) {
        // The type given by the caller sets how many bytes are written. A plain literal would be
        // an int and would overwrite four bytes where the field may have two, so the calls name
        // the type.
        std::memcpy(&bytes[offset], &value, sizeof value);
    }
    NodePtr member(const char* name) const { return sectionMember(reportRoot, name); }
    std::string own(const char* name) const { return ownLine(member(name)); }
    // Joins the meta value and, if there is one, the status with a space between. A member without
    // a meta value gives "(none)", so a test can also assert that nothing was explained.
    std::string meta(const char* name) const {
        const DiagnosticTree::ValueMap values = DiagnosticTree::valuesOf(*member(name));
        const auto found = values.find("ATTR_NAME_META_VALUE");
        const auto status = values.find("ATTR_NAME_STATUS");
        return (found == values.end() ? std::string("(none)") : dumpValue(found->second)) +
               (status == values.end() ? std::string() : " " + dumpValue(status->second));
    }
    // Each row as "position accelerator-state".
    std::vector<std::string> accelerators(const char* name) const {
        std::vector<std::string> out;
        const NodePtr node = member(name);
        for (auto child = node->beginChild(); child != node->endChild(); ++child) {
            const DiagnosticTree::ValueMap values = DiagnosticTree::valuesOf(**child);
            const std::string meta = dumpValue(values.find("ATTR_NAME_META_VALUE")->second);
            const std::string association = dumpValue(values.find("ATTR_NAME_ASSOCIATION")->second);
            // Checked for each row: the accelerator state must be tied to a logical drive.
            EXPECT_NE(std::string::npos, association.find("TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"")) << association;
            out.push_back(dumpValue(values.find("ATTR_NAME_VALUE")->second) + " " +
                          (meta.find("DISABLED") != std::string::npos ? "off" : "on"));
        }
        return out;
    }

    std::unique_ptr<Schema::ModRoot> tree;
    Schema::DevicePtr controller;
    NodePtr reportRoot;
};

TEST_F(CacheConfiguration, OnlyLogicalDrivesThatExistGetTheirAcceleratorEnabledOrDisabled) {
    std::vector<uint8_t> reply = zeros();
    // 0x22 sets bits 1 and 5, the two drives expected to be off; drive 0 has a clear bit and is
    // on. Bit 31 is also set, but no such drive exists, so it must not yield a row.
    put<uint32_t>(reply, kDisabledMap, 0x22 | 0x80000000u);
    read(reply, {0, 1, 5});
    EXPECT_EQ((std::vector<std::string>{"u16:0 on", "u16:1 off", "u16:5 off"}), accelerators("dwCacheDisabledMap"));
    // The same map with no drives in the tree: set bits alone produce nothing.
    read(reply, {});
    EXPECT_TRUE(accelerators("dwCacheDisabledMap").empty());
}

TEST_F(CacheConfiguration, TheBoardFlagsAndDisableCodeTellTheCachesState) {
    std::vector<uint8_t> reply = zeros();
    reply[kDisableFlag] = 0x80;
    // Sets bits 0 and 30, the two rows expected below. Neither 0x02 nor 0x04 is set, so the
    // disable code 9 stays without a meaning, although the board itself is reported as disabled.
    put<uint32_t>(reply, kCacheFlags, 0x40000001u);
    put<uint16_t>(reply, kDisableCode, 9);
    read(reply, {});
    EXPECT_EQ("<\"ATTR_NAME_CACHE_BOARD\" \"ATTR_VALUE_CACHE_BOARD_DISABLED\"> \"ATTR_VALUE_STATUS_INFORMATIONAL\"",
              meta("bDisableFlag"));
    const std::string flags = dumpReport(*member("dwCacheFlags"));
    EXPECT_NE(std::string::npos, flags.find("\n  BIT_POSITION META_VALUE=<\"ATTR_NAME_CACHE_FLAG\" "
                                            "\"ATTR_VALUE_CACHE_FLAG_CONFIGURED_AND_ENABLED_FOR_AT_LEAST_ONE_LOGICAL_"
                                            "DRIVE\"> VALUE=i32:0\n  BIT_POSITION META_VALUE=<\"ATTR_NAME_CACHE_FLAG\" "
                                            "\"ATTR_VALUE_CACHE_FLAG_DATA_LOSS_CHECK_DISABLE_CODE\"> "
                                            "STATUS=\"ATTR_VALUE_STATUS_CRITICAL\" VALUE=i32:30\n"))
        << flags;
    EXPECT_EQ("(none)", meta("wCacheDisableCode")) << "the cache is not disabled";

    struct Case {
        uint16_t code;
        const char* text;
        const char* status;
    };
    // The status depends on the code and not just on its temporary or permanent kind: 19 and 21
    // are both permanent, yet one warns and the other is critical. Codes without a text, here 12
    // and 300, become UNKNOWN with a warning.
    const Case cases[] = {
        {0, "ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_CONFIG_SIGNATURE_MISMATCH", "CRITICAL"},
        {19, "ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_DISABLED_UNTIL_NEXT_SET_CONFIG", "WARNING"},
        {21, "ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_ECC_ERRORS_DETECTED_AT_POST", "CRITICAL"},
        {12, "ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN", "WARNING"},
        {300, "ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN", "WARNING"},
    };
    for (const Case& c : cases) {
        reply = zeros();
        reply[kDisableFlag] = 0;
        // Odd codes use flag 0x04 and even ones 0x02, so the table covers both flags: either one
        // is enough for the code to be explained.
        put<uint32_t>(reply, kCacheFlags, c.code % 2 ? 0x04u : 0x02u);
        put<uint16_t>(reply, kDisableCode, c.code);
        read(reply, {});
        EXPECT_EQ(
            std::string("<\"ATTR_NAME_CACHE_DISABLE_CODE\" \"") + c.text + "\"> \"ATTR_VALUE_STATUS_" + c.status + "\"",
            meta("wCacheDisableCode"));
        // The board state follows the disable flag byte alone. It is zero here, so the board is
        // enabled and has no status even while the cache flags say disabled.
        EXPECT_EQ("<\"ATTR_NAME_CACHE_BOARD\" \"ATTR_VALUE_CACHE_BOARD_ENABLED\">", meta("bDisableFlag"));
    }
}

TEST_F(CacheConfiguration, TheNvramLoadStatusTellsAChecksumErrorBeforeAnyOtherFailure) {
    // 0x41 holds both 0x40 and 0x01, and the checksum error wins, with the milder status. 0x01
    // alone is an NVRAM failure, and zero adds no meta value.
    const std::pair<uint8_t, const char*> cases[] = {
        {0x41,
         "<\"ATTR_NAME_NVRAM_LOAD_STATUS\" \"ATTR_VALUE_NVRAM_LOAD_STATUS_CHECKSUM_ERROR\"> "
         "\"ATTR_VALUE_STATUS_WARNING\""},
        {0x01,
         "<\"ATTR_NAME_NVRAM_LOAD_STATUS\" \"ATTR_VALUE_NVRAM_LOAD_STATUS_NVRAM_FAILURE\"> "
         "\"ATTR_VALUE_STATUS_CRITICAL\""},
        {0x00, "(none)"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> reply = zeros();
        reply[kNvram] = c.first;
        read(reply, {});
        EXPECT_EQ(c.second, meta("bNVRAMLoadStatus")) << int(c.first);
    }
}

TEST_F(CacheConfiguration, LargeControllersAddTheExtendedMapForTheirLogicalDrives) {
    std::vector<uint8_t> reply = zeros();
    // With at most 32 logical drives the four-byte map covers them all, and no extended member is
    // written.
    read(reply, {3}, 32);
    EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find("bExtendedCacheDisabledMap"));

    reply = zeros(520);
    put<uint16_t>(reply, kExtendedOffset, 512);
    // Byte 5 of the map starts at drive 5 * 8 = 40, so its lowest bit is that drive.
    reply[512 + 5] = 0x01;  // logical drive 40 disabled
    // A limit of 64 drives makes the map 8 bytes long, exactly the space from 512 to the end of
    // the 520-byte reply. It is printed from the last byte down, which puts byte 5 third from the
    // left.
    read(reply, {3, 40}, 64);
    EXPECT_EQ(
        "MEMBER NAME=\"bExtendedCacheDisabledMap\" OFFSET=u16:512 SIZE=u32:8 TYPE=\"BYTE []\" "
        "VALUE=\"0x00 0x00 0x01 0x00 0x00 0x00 0x00 0x00\"",
        own("bExtendedCacheDisabledMap"));
    // Drive 40 has no bit among the 32 of the basic map, so it appears in the extended one alone,
    // while drive 3 is listed in both.
    EXPECT_EQ((std::vector<std::string>{"u16:3 on"}), accelerators("dwCacheDisabledMap"));
    EXPECT_EQ((std::vector<std::string>{"u16:3 on", "u16:40 off"}), accelerators("bExtendedCacheDisabledMap"));

    // 33 logical drives take five bytes; a map said to lie past the reply is shown empty.
    put<uint16_t>(reply, kExtendedOffset, 515);
    // The boundary case: 515 + 5 = 520 ends exactly with the reply, so the map is still shown
    // whole.
    read(reply, {3}, 33);
    EXPECT_NE(std::string::npos, own("bExtendedCacheDisabledMap").find("SIZE=u32:5 "));
    put<uint16_t>(reply, kExtendedOffset, 518);
    // Here 518 + 5 = 523 passes the end by three bytes. The two bytes that remain are not shown,
    // and drive 3 gets no row although it is in the tree.
    read(reply, {3}, 33);
    EXPECT_NE(std::string::npos, own("bExtendedCacheDisabledMap").find("OFFSET=u16:518 SIZE=u32:0 "));
    EXPECT_TRUE(accelerators("bExtendedCacheDisabledMap").empty());
}

}  // namespace cacheconfiguration_test
