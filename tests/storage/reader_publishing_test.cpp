// The decimal texts the readers publish: the same digits whether a number's text is shared or
// built, on both sides of the shared range and for each width a reader passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/conversion.h"
#include "storage/reader_publishing.h"

namespace {

using Operations::ReaderPublishing::decimal;

std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }

TEST(ReaderPublishing, DecimalsReadTheSameInAndPastTheSharedRange) {
    const struct {
        unsigned long long number;
        const char* shown;
    } cases[] = {{0, "0"},
                 {9, "9"},
                 {10, "10"},
                 {254, "254"},
                 {255, "255"},
                 {256, "256"},
                 {65535, "65535"},
                 {4294967295ull, "4294967295"},
                 {18446744073709551615ull, "18446744073709551615"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(text(decimal(c.number)), c.shown);
        if (c.number <= 0xFFFFFFFFull) {
            EXPECT_EQ(text(decimal(static_cast<std::uint32_t>(c.number))), c.shown);
        }
        if (c.number <= 0xFFFFull) {
            EXPECT_EQ(text(decimal(static_cast<std::uint16_t>(c.number))), c.shown);
        }
        if (c.number <= 0xFFull) {
            EXPECT_EQ(text(decimal(static_cast<std::uint8_t>(c.number))), c.shown);
        }
    }
    EXPECT_EQ(text(decimal(true)), "1");
    EXPECT_EQ(text(decimal(-1)), text(Conversion::toString(-1)));
}

// A shared text is a copy like any other: changing the one a reader got leaves the next alone.
TEST(ReaderPublishing, ChangingASharedDecimalLeavesTheNextOneAlone) {
    Common::string first = decimal(7u);
    first += "x";
    EXPECT_EQ(text(first), "7x");
    EXPECT_EQ(text(decimal(7u)), "7");
}

}  // namespace
