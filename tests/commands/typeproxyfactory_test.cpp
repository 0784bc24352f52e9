// The factory is one registry for the whole process: these tests see it before anything else
// has registered a name, so they run in a program of their own.
#include <gtest/gtest.h>

#include "commands/typeproxy.h"
#include "commands/typeproxyfactory.h"

namespace {

TEST(TypeProxyFactory, FirstRegistrationOfANameStays) {
    TypeProxyFactory factory;
    EXPECT_EQ(nullptr, factory.find("BYTE").get());
    Common::shared_ptr<TypeProxy> first(new NumberTypeProxy<unsigned char, true>("BYTE"));
    Common::shared_ptr<TypeProxy> second(new NullTypeProxy("BYTE"));
    factory.Add(first);
    TypeProxyFactory().Add(second);
    EXPECT_EQ(first.get(), TypeProxyFactory().find("BYTE").get());
    EXPECT_EQ(2, first.use_count());   // held by the registry too
    EXPECT_EQ(1, second.use_count());  // dropped
}

TEST(TypeProxyFactory, NamesCompareExactly) {
    TypeProxyFactory factory;
    Common::shared_ptr<TypeProxy> words(new NumberArrayTypeProxy<unsigned short, true>("WORD []"));
    factory.Add(words);
    EXPECT_EQ(words.get(), factory.find("WORD []").get());
    EXPECT_EQ(nullptr, factory.find("WORD[]").get());
    EXPECT_EQ(nullptr, factory.find("word []").get());
    EXPECT_EQ(nullptr, factory.find("WORD").get());
}

}  // namespace
