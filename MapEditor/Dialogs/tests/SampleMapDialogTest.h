#pragma once
// The dialogs' tests over the sample map, read into the test's world as the
// editor reads it, with the editor's English resources.

#include <gtest/gtest.h>

#include "EGameLogic/MapInfo/MapInfo.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Strings/Str.h"

namespace MapWorldTest {

class CSampleMapDialogTest : public CMapWorldTest {
protected:
    void SetUp() override {
        CMapWorldTest::SetUp();
        Platform::Win::SetResourceLanguage(Platform::Win::LANG_ID_ENGLISH_US);
        EGL::CMapInfo info;
        Tw::CStr a, b, q;
        ASSERT_TRUE(World().ReadMap((DataRoot() + "/base/shr/maps/sample").c_str(), info, a, b, q));
    }
    void TearDown() override {
        Platform::Win::SetResourceLanguage(0);
        CMapWorldTest::TearDown();
    }
};

}  // namespace MapWorldTest
