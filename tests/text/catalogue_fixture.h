#pragma once
// Puts the process-wide catalogue back to English before each test.

#include <gtest/gtest.h>

#include "text/guitranslator.h"

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Common::GUITranslator::SetLanguage("en");
        Common::GUITranslator::Clear();
    }
    void TearDown() override { SetUp(); }
};
