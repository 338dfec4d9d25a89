// The tools' names and help from the editor's string table.

#include <gtest/gtest.h>

#include <string>

#include "MapEditor/Tools/ToolManager.h"
#include "TwLib/Strings/Str.h"

namespace {

class CNamedTool final : public ITool {
public:
    CNamedTool(uint32_t name, uint32_t description) : ITool(name, description) {}
};

TEST(ToolNames, NamesAndHelpComeFromTheStringTable) {
    CNamedTool select(kToolTable[0].NameString, kToolTable[0].DescriptionString);
    EXPECT_EQ(select.GetName(), u"Select entities");
    const std::u16string help = select.GetDescription();
    EXPECT_EQ(help.substr(0, 22), u"L-MB\t\tSelect Entities\n");
    CNamedTool distance(kToolTable[9].NameString, kToolTable[9].DescriptionString);
    EXPECT_EQ(distance.GetName(), u"Math Distance");
    // One buffer: the second call overwrites the first answer.
    const char16_t* first = select.GetDescription();
    const char16_t* second = distance.GetDescription();
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::u16string(second).substr(0, 4), u"L-MB");
    EXPECT_EQ(std::u16string(CNamedTool(0, 0).GetDescription()), u"");
}

}  // namespace
