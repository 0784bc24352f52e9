/*
 * Exercises an owning pointer whose copies duplicate the held bytes. A buffer comes in two forms,
 * a single default-made object or a raw byte array adopted with its length, and the tests move
 * between them by copying, assigning and resetting. Expected contents come from the byte pattern
 * that rawBuffer writes, so a short copy or a stale buffer shows up as a wrong byte. One static
 * flag makes single-object allocation fail, and the test that raises it lowers it again before
 * allocating anew.
 */
#include "common/ctlcopyptr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

struct Payload {
    unsigned char bytes[512];
};

// A payload whose single-object allocation can be made to fail.
struct FailingPayload {
    unsigned char bytes[64];

    // Shared by the whole program, so a test that sets it must clear it before the next
    // FailingPayload is allocated.
    static bool s_fail;
    // Covers single-object new of this type. The unsigned char array made in rawBuffer goes
    // through the global operator, so adopted buffers can be built whatever the flag says.
    static void* operator new(std::size_t size) {
        if (s_fail) throw std::bad_alloc();
        return ::operator new(size);
    }
    static void operator delete(void* storage) { ::operator delete(storage); }
};
bool FailingPayload::s_fail = false;

// Builds a raw-form buffer whose length need not match sizeof(T); the returned copy_ptr takes
// ownership of the array.
template <class T>
Common::copy_ptr<T> rawBuffer(unsigned int size, unsigned char fill) {
    unsigned char* bytes = new unsigned char[size];
    // The cast wraps at 256: with fill 7, byte 0 is 7, byte 248 is 255 and byte 249 is 0 again.
    for (unsigned int i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(fill + i);
    return Common::copy_ptr<T>(reinterpret_cast<T*>(bytes), size);
}

bool sameBytes(const void* a, const void* b, unsigned int size) { return std::memcmp(a, b, size) == 0; }

TEST(CopyPtr, DefaultHoldsOneZeroedPayload) {
    Common::copy_ptr<Payload> buffer;
    ASSERT_NE(nullptr, buffer.get());
    EXPECT_EQ(buffer.get(), buffer.operator->());
    EXPECT_EQ(sizeof(Payload), buffer.size());
    Payload zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_TRUE(sameBytes(&zero, buffer.get(), sizeof zero));
}

TEST(CopyPtr, AdoptedNullBufferCopiesToAFreshEmptyBuffer) {
    unsigned int size = 0;
    Common::copy_ptr<Payload> empty(nullptr, size);
    EXPECT_EQ(nullptr, empty.get());
    EXPECT_EQ(0u, empty.size());

    Common::copy_ptr<Payload> copy(empty);
    // The source pointer is null but the copy's is not, so a null check cannot tell an empty copy
    // from a filled one; the size can.
    EXPECT_NE(nullptr, copy.get());
    EXPECT_EQ(0u, copy.size());
}

TEST(CopyPtr, CopyDuplicatesTheWholeAdoptedLength) {
    Common::copy_ptr<Payload> source = rawBuffer<Payload>(2048, 7);
    Common::copy_ptr<Payload> copy(source);
    EXPECT_EQ(2048u, copy.size());
    EXPECT_NE(source.get(), copy.get());
    EXPECT_TRUE(sameBytes(source.get(), copy.get(), 2048));
}

TEST(CopyPtr, AssignedTargetIsAnIndependentCopy) {
    Common::copy_ptr<Payload> source;
    source->bytes[0] = 0x11;
    source->bytes[511] = 0x22;
    Common::copy_ptr<Payload> target;

    target = source;
    EXPECT_EQ(source.size(), target.size());
    EXPECT_NE(source.get(), target.get());
    EXPECT_TRUE(sameBytes(source.get(), target.get(), source.size()));

    target->bytes[0] = 0x33;
    EXPECT_EQ(0x11, source->bytes[0]);
}

TEST(CopyPtr, SelfAssignmentKeepsBufferContentsAndSize) {
    Common::copy_ptr<Payload> buffer = rawBuffer<Payload>(1024, 3);
    Payload* before = buffer.get();
    Common::copy_ptr<Payload>& alias = buffer;

    buffer = alias;
    EXPECT_EQ(before, buffer.get());
    EXPECT_EQ(1024u, buffer.size());
    EXPECT_EQ(3, buffer->bytes[0]);
    // Offset 600 lies beyond the 512 bytes of Payload, so it is read through a byte pointer. 3 +
    // 600 is 603, which wraps to 91.
    EXPECT_EQ(static_cast<unsigned char>(3 + 600), reinterpret_cast<unsigned char*>(buffer.get())[600]);
}

TEST(CopyPtr, AssignmentTakesOverTheSourceForm) {
    // Raw into single and back: each buffer must be freed the way it was
    // made, which the sanitizer build checks.
    Common::copy_ptr<Payload> single;
    Common::copy_ptr<Payload> raw = rawBuffer<Payload>(2048, 9);

    single = raw;
    EXPECT_EQ(2048u, single.size());
    EXPECT_TRUE(sameBytes(raw.get(), single.get(), 2048));

    Common::copy_ptr<Payload> fresh;
    raw = fresh;
    EXPECT_EQ(sizeof(Payload), raw.size());
    // The old raw pattern had 9 + 100 = 109 here, so a zero proves the contents were replaced
    // along with the size.
    EXPECT_EQ(0, raw->bytes[100]);
}

// A buffer grown in place starts zero-filled at the new size and is raw from then on: its copies
// duplicate every byte, and it is freed as the array it was made as (the sanitizer build checks).
TEST(CopyPtr, ResetZeroedGivesAZeroFilledRawBufferOfTheSize) {
    Common::copy_ptr<Payload> buffer;
    // A nonzero byte written before the reset would show through if old contents were carried
    // over.
    buffer->bytes[7] = 0x55;
    buffer.resetZeroed(4096);
    ASSERT_NE(nullptr, buffer.get());
    EXPECT_EQ(4096u, buffer.size());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
    for (unsigned int i = 0; i < 4096; ++i) ASSERT_EQ(0, bytes[i]) << i;

    reinterpret_cast<unsigned char*>(buffer.get())[4095] = 0x77;
    const Common::copy_ptr<Payload> copy(buffer);
    EXPECT_EQ(4096u, copy.size());
    EXPECT_NE(buffer.get(), copy.get());
    EXPECT_TRUE(sameBytes(buffer.get(), copy.get(), 4096));

    Common::copy_ptr<Payload> raw = rawBuffer<Payload>(1024, 4);
    raw.resetZeroed(2048);
    EXPECT_EQ(2048u, raw.size());
    // Before the reset this byte was 4 + 1023 = 1027, which wraps to 3.
    EXPECT_EQ(0, reinterpret_cast<const unsigned char*>(raw.get())[1023]);
}

TEST(CopyPtr, BytePayloadsWork) {
    Common::copy_ptr<unsigned char> bits = rawBuffer<unsigned char>(16, 0xF0);
    Common::copy_ptr<unsigned char> copy;
    EXPECT_EQ(1u, copy.size());
    copy = bits;
    EXPECT_EQ(16u, copy.size());
    EXPECT_EQ(0xFF, copy.get()[15]);
}

TEST(CopyPtr, FailedAssignmentLeavesTheTargetEmpty) {
    Common::copy_ptr<FailingPayload> target = rawBuffer<FailingPayload>(256, 1);
    Common::copy_ptr<FailingPayload> source;

    // Raised after both buffers exist, so the allocation that fails is the one made by the
    // assignment.
    FailingPayload::s_fail = true;
    EXPECT_THROW(target = source, std::bad_alloc);
    FailingPayload::s_fail = false;

    // The old 256 bytes are not kept when the copy fails: the target gives up its buffer and
    // reports size zero.
    EXPECT_EQ(nullptr, target.get());
    EXPECT_EQ(0u, target.size());

    // An empty target copies to nothing but an allocation of its form.
    Common::copy_ptr<FailingPayload> copy(target);
    EXPECT_NE(nullptr, copy.get());
    EXPECT_EQ(0u, copy.size());
}

}  // namespace
