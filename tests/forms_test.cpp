// The forms library's semantics that the programs rely on.
#include "Forms.h"
#include "Support.h"

#include <gtest/gtest.h>

using namespace forms;

TEST(Application, ErrorBoxTextEndsInAFullStop) {
    EXPECT_EQ(TApplication::ErrorBoxText(L"Unable to write to X"), L"Unable to write to X.");
    EXPECT_EQ(TApplication::ErrorBoxText(L"Done."), L"Done.");
}
