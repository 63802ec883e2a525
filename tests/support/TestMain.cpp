// Test programs initialise the forms library once, as the programs do at start.
#include "Forms.h"

#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    forms::Application.Initialize();
    forms::Application.SetTitle(L"Tidewake");
    return RUN_ALL_TESTS();
}
