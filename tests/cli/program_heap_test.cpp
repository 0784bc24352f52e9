// The program's global operator new, linked into this test as into kdxcli.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build keeps the standard operator new.
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

bool aligned(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__ == 0;
}

// A small block freed by delete serves the next new of its size class, which the general heap
// keeps apart: a 17-byte block and a 32-byte one are of one class.
TEST(ProgramHeap, AFreedSmallBlockServesTheNextNewOfItsClass) {
    if (!kPooled) GTEST_SKIP() << "the sanitizer build keeps the standard operator new";
    void* first = ::operator new(17);
    ::operator delete(first);
    void* second = ::operator new(32);
    EXPECT_EQ(second, first);
    ::operator delete(second);
}

// Blocks of every form and size are aligned, apart, and keep what was written into them.
TEST(ProgramHeap, BlocksOfEveryFormAreAlignedApartAndKeepTheirBytes) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{17}, std::size_t{128},
                             std::size_t{129}, std::size_t{4096}, std::size_t{300000}}) {
        SCOPED_TRACE(size);
        std::vector<std::unique_ptr<unsigned char[]>> arrays;
        for (int i = 0; i < 200; ++i) {
            arrays.emplace_back(new unsigned char[size + 1]);
            ASSERT_TRUE(aligned(arrays.back().get()));
            std::memset(arrays.back().get(), i & 0xFF, size + 1);
        }
        for (int i = 0; i < 200; ++i)
            for (std::size_t byte = 0; byte <= size; ++byte) ASSERT_EQ(arrays[i][byte], i & 0xFF) << i;
        void* plain = ::operator new(size, std::nothrow);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(aligned(plain));
        ::operator delete(plain, std::nothrow);
        ::operator delete(nullptr);
    }
}

// A string made in one thread and freed in another leaves both threads' blocks good.
TEST(ProgramHeap, ABlockFreedByAnotherThreadLeavesBothThreadsBlocksGood) {
    auto text = std::make_unique<std::string>(40, 'k');
    std::string seen;
    std::thread other([&] {
        text.reset();
        std::string made(40, 'x');
        seen = made;
    });
    other.join();
    std::string again(40, 'y');
    EXPECT_EQ(seen, std::string(40, 'x'));
    EXPECT_EQ(again, std::string(40, 'y'));
}

// A request the heap cannot meet fails as the standard operator new fails.
TEST(ProgramHeap, ARequestTooLargeThrowsBadAlloc) {
    // The sanitizer's own operator new ends the process on such a request instead.
    if (!kPooled) GTEST_SKIP() << "the sanitizer build keeps the standard operator new";
    // Read at run time, so that no call is folded away.
    volatile std::size_t huge = static_cast<std::size_t>(-1) - 8;
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
}

}  // namespace
