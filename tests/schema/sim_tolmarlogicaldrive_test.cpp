// The host storage-pool search and invalidation against the simulated
// library: which blocks are read, in which order, and which are rewritten.
#include "tests/support/simulated_state_fixture.h"
#include "tests/schema/simulated_storage_tree.h"

#include <cstring>

#include "io/fibrehbaiterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "schema/tolmarlogicaldrive.h"
#include "schema/storagesystem.h"

namespace sim_tolmarlogicaldrive_test {

namespace LD = Interface::StorageMod::LogicalDrive;

// The opcodes are 32 and 48 in decimal; the log queries and the fault row written as SQL text use
// the decimal form.
const unsigned char kReadBlock = 0x20;
const unsigned char kWriteBlock = 0x30;
const unsigned short kDrive = 1;

typedef std::vector<unsigned char> Block;

// Tests prepare blocks with write, call mark, run the pool code and then compare what sent lists
// with the blocks expected. read and write go through the same controller and land in the same
// log, which is why the place of mark matters.
class SimPoolMembership : public SimulatedStateFixture {
protected:
    // The topology has to be in place before the tree is built, because build asks the simulated
    // library for its controllers and drives.
    void SetUp() override {
        useTopologyFile(shippedTopology("default.json"));
        tree.build();
    }

    Schema::ArrayController& controller() { return static_cast<Schema::ArrayController&>(*tree.controller); }

    // A block whose first bytes are `start`, the rest a pattern.
    static Block block(const char* start) {
        Block bytes(512);
        // The pattern makes a stray change visible: byte 4 is 4 * 13 + 5 = 57, and byte 20 wraps
        // from 265 to 9.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + 5);
        // strlen leaves out the terminating null, so a four-letter start keeps byte 4 of the
        // pattern.
        std::memcpy(bytes.data(), start, std::strlen(start));
        return bytes;
    }

    void write(unsigned int number, const Block& bytes) {
        Common::copy_ptr<_READ_WRITE_BUFFER> buffer;
        std::memcpy(buffer.get(), bytes.data(), bytes.size());
        SetLogicalDriveCommand<WriteLogicalDriveTrait> command(kDrive, buffer, number, 1);
        ASSERT_TRUE(command(controller())) << "block " << number;
    }

    Block read(unsigned int number) {
        SenseLogicalDriveCommand<ReadLogicalDriveTrait> command(kDrive, number, 1);
        // An ASSERT can't be used in a function that returns a value, so a failed read is reported
        // and the buffer is still copied.
        EXPECT_TRUE(command(controller())) << "block " << number;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(command.result().get());
        return Block(bytes, bytes + 512);
    }

    // Replaces the capacity that build published. The places searched after blocks 1 and 2 follow
    // from this value.
    void useableBlocks(const char* count) {
        SimulatedStorageTree::publish(tree.logicalDrive(kDrive), LD::ATTR_NAME_USEABLE_BLOCKS, count);
    }

    // Blocks the pool code sent with `opcode`, after what the test itself sent.
    std::vector<unsigned int> sent(unsigned char opcode) {
        std::vector<unsigned int> blocks;
        for (const LoggedRequest& r : requestLog("call = 'bmic' AND opcode = " + std::to_string(opcode) +
                                                 " AND seq > " + std::to_string(m_mark)))
            blocks.push_back(r.detail);
        return blocks;
    }
    // Call it after the test's own writes and before the pool code; otherwise those writes would
    // show up in sent.
    void mark() { m_mark = requestLog().size(); }

    SimulatedStorageTree tree;
    size_t m_mark = 0;
};

TEST_F(SimPoolMembership, NonMemberCostsEveryCandidateReadInTheSearchOrder) {
    useableBlocks("4194304");
    mark();
    TolmarLogicalDrive pool(&tree.logicalDrive(kDrive));
    EXPECT_FALSE(pool.isPoolMember());
    // Blocks come in pairs, a candidate and the block after it. The first capacity is the drive's
    // own rounded down to whole cylinders: 4,194,304 / 16,065 gives 261, and 261 * 16,065 is
    // 4,192,965. Six candidates for each capacity make 24 reads, 26 with blocks 1 and 2.
    const std::vector<unsigned int> expected = {
        1,    2,                                                                // area A
        3425, 3426, 1745, 1746, 905, 906, 485, 486, 13505, 13506, 6785, 6786,   // 4,192,965 blocks
        3427, 3428, 1747, 1748, 907, 908, 487, 488, 13509, 13510, 6787, 6788};  // 4,194,304 blocks
    EXPECT_EQ(expected, sent(kReadBlock));
    for (const LoggedRequest& r : requestLog("opcode = 32 AND seq > " + std::to_string(m_mark))) {
        EXPECT_EQ(kDrive, r.unit);
        EXPECT_EQ(1u, r.extra);  // reached through the host's controller
        EXPECT_EQ(512u, r.length);
    }
    EXPECT_TRUE(sent(kWriteBlock).empty());
}

TEST_F(SimPoolMembership, CapacityWithoutWholeCylindersIsNotSearched) {
    useableBlocks("16064");  // less than one cylinder of 255 heads of 63 sectors
    mark();
    TolmarLogicalDrive pool(&tree.logicalDrive(kDrive));
    EXPECT_FALSE(pool.isPoolMember());
    // 16,064 is one block short of a cylinder and rounds down to zero, so that capacity adds no
    // candidates. What remains is blocks 1 and 2 and the six pairs for the unrounded capacity, 14
    // reads.
    const std::vector<unsigned int> expected = {1, 2, 77, 78, 71, 72, 69, 70, 67, 68, 111, 112, 89, 90};
    EXPECT_EQ(expected, sent(kReadBlock));
}

TEST_F(SimPoolMembership, HomeBlockInBlockTwoIsTheOnlyOneRewritten) {
    const Block home = block("HBlk");
    write(2, home);
    mark();
    // No isPoolMember call comes first: ClearMembership makes the search itself.
    TolmarLogicalDrive(&tree.logicalDrive(kDrive)).ClearMembership();

    EXPECT_EQ(std::vector<unsigned int>{2}, sent(kWriteBlock));
    Block expected = home;
    // Five bytes include the terminating null, so byte 4 changes from 57 to 0 while the rest of
    // the block must stay as it was.
    std::memcpy(expected.data(), "DBlk", 5);
    EXPECT_EQ(expected, read(2));
    EXPECT_EQ(Block(512, 0), read(1));
    EXPECT_FALSE(TolmarLogicalDrive(&tree.logicalDrive(kDrive)).isPoolMember());
}

TEST_F(SimPoolMembership, AreaAHomeBlocksLeaveAreaBUnsearched) {
    useableBlocks("4194304");
    write(1, block("HBlk"));
    write(2, block("HBlk"));
    // A valid signature at the first candidate of area B, which must survive because the search
    // ends with area A.
    write(3425, block("HBlk"));
    mark();
    TolmarLogicalDrive(&tree.logicalDrive(kDrive)).ClearMembership();

    EXPECT_EQ((std::vector<unsigned int>{1, 2}), sent(kWriteBlock));
    EXPECT_EQ((std::vector<unsigned int>{1, 2, 1, 2}), sent(kReadBlock));  // search, then each rewrite
    EXPECT_EQ(0, std::memcmp(read(1).data(), "DBlk", 5));
    EXPECT_EQ(0, std::memcmp(read(2).data(), "DBlk", 5));
    EXPECT_EQ(block("HBlk"), read(3425));
}

TEST_F(SimPoolMembership, HomeBlockAfterTheCandidateRecordsBoth) {
    useableBlocks("4194304");
    write(1746, block("HBlk"));  // the block after the second candidate of the first capacity
    // Only three letters are written, so the fourth byte is the pattern's 3 * 13 + 5 = 44, a comma
    // instead of the k.
    write(1745, block("HBl"));   // close, but no signature
    mark();
    TolmarLogicalDrive pool(&tree.logicalDrive(kDrive));
    unsigned int locations[4] = {0, 0, 0, 0};
    EXPECT_TRUE(pool.isPoolMember(locations));
    // The first two entries belong to blocks 1 and 2, the last two to the candidate and the block
    // after it. Both of these are recorded although 1746 alone carries the signature.
    EXPECT_EQ((std::vector<unsigned int>{0, 0, 1745, 1746}), std::vector<unsigned int>(locations, locations + 4));

    mark();
    pool.ClearMembership();
    // Being recorded is not enough for a rewrite: 1745 is in the list but has no signature, so it
    // is left alone.
    EXPECT_EQ(std::vector<unsigned int>{1746}, sent(kWriteBlock));
    EXPECT_EQ(block("HBl"), read(1745));
    EXPECT_EQ(0, std::memcmp(read(1746).data(), "DBlk", 5));
}

TEST_F(SimPoolMembership, UnreadableBlocksAreNoHomeBlocks) {
    useableBlocks("4194304");
    // The fault is bound to opcode 32 and good for one use, so the write below does not spend it
    // and the pool's first read, of block 1, does.
    execute(
        "INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status, command_status, sense_key, asc,"
        " ascq) VALUES('bmic', 32, 1, 0, 2, 0, 3, 17, 0)");  // a medium error on the first read
    write(1, block("HBlk"));
    mark();
    TolmarLogicalDrive pool(&tree.logicalDrive(kDrive));
    unsigned int locations[4] = {0, 0, 0, 0};
    EXPECT_FALSE(pool.isPoolMember(locations));
    EXPECT_EQ((std::vector<unsigned int>{0, 0, 0, 0}), std::vector<unsigned int>(locations, locations + 4));
    // The fault is used up, so this read succeeds and shows that the signature was there all
    // along.
    EXPECT_EQ(block("HBlk"), read(1));
}

// A logical drive of an external storage system is reached with path indicator 0.
class SimPoolMembershipOfStorageSystem : public SimulatedStateFixture {};

TEST_F(SimPoolMembershipOfStorageSystem, ReadsCarryTheStorageSystemPath) {
    useTopologyFile(shippedTopology("storage-system.json"));
    FibreHBAIterator adapters;
    ASSERT_GT(adapters.count(), 0u);
    RemoteArrayControllerIterator remotes(*adapters.begin());
    ASSERT_GT(remotes.count(), 0u);
    IMHANDLE handle = *remotes.begin();
    LogicalDriveIterator volumes(handle);
    ASSERT_GT(volumes.count(), 0u);

    Schema::ModRoot root;
    // The box is given the remote controller's handle, so its requests go to the controller whose
    // volumes were listed above.
    Schema::StorageSystem::_STORAGE_SYSTEM_PATH path;
    path.handle = handle;
    path.active = true;
    Schema::DevicePtr box(new Schema::StorageSystem(path, 32, 128, "CHASSIS", "box", "fibre"));
    root.getDevicePtr()->receive(box);
    Schema::DevicePtr volume(
        new Schema::LogicalDrive(volumes.getLogicalDriveNumber(*volumes.begin()), *volumes.begin(), false, ""));
    // The volume has to hang below the box: the pool is given nothing but the drive, and the path
    // its reads take depends on where that drive sits in the tree.
    box->receive(volume);

    const size_t before = requestLog().size();
    TolmarLogicalDrive pool(static_cast<Schema::LogicalDrive*>(volume.get()));
    // Asks about a single block, so exactly one read is expected in the log.
    EXPECT_FALSE(pool.isHomeBlock(1));
    const std::vector<LoggedRequest> reads = requestLog("opcode = 32 AND seq > " + std::to_string(before));
    ASSERT_EQ(1u, reads.size());
    // Under the host's own controller the same field is 1.
    EXPECT_EQ(0u, reads[0].extra);
    EXPECT_EQ(1u, reads[0].detail);
    EXPECT_EQ(0u, reads[0].result);
}

}  // namespace sim_tolmarlogicaldrive_test
