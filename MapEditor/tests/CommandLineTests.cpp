// The command line: options found anywhere, in any case, by substring.

#include <gtest/gtest.h>

#include <vector>

#include "CommandLine.h"

namespace {

// Puts a program name at index 0, where main's argv has it. No null pointer follows the last
// argument, so the parser must go by the count.
SCommandLine Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "MapEditor");
    return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, OptionsAreFoundAnywhereInAnyCase) {
    const struct {
        std::vector<const char*> arguments;
        // -1 means no add-on was asked for, while 0 is the answer to "-base"; the two must stay
        // distinct.
        int32_t addOn;
        bool noSound;
        bool noSplash;
    } cases[] = {
        {{}, -1, false, false},
        {{"-NOSOUND"}, -1, true, false},
        {{"-nosplash", "-NoSound"}, -1, true, true},
        {{"-extra2"}, 2, false, false},
        {{"-EXTRA3"}, 3, false, false},
        // There is no add-on 12: the search for add-on 1 finds it first.
        {{"-extra12"}, 1, false, false},
        {{"-extra2", "-extra5"}, 2, false, false},
        // "-base" wins over any add-on.
        {{"-extra2", "-base"}, 0, false, false},
        {{"-BASE"}, 0, false, false},
        {{"--base-and-more"}, 0, false, false},
        {{"-extra0"}, -1, false, false},
    };
    for (const auto& c : cases) {
        const SCommandLine line = Parse(c.arguments);
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(line.RequestedAddOn, c.addOn) << name;
        EXPECT_EQ(line.NoSound, c.noSound) << name;
        EXPECT_EQ(line.NoSplash, c.noSplash) << name;
        EXPECT_TRUE(line.Error.IsEmpty()) << name;
    }
}

TEST(CommandLine, TheDataFolderKeepsItsCaseAndNeedsAValue) {
    // "-nosplash" after the folder checks that parsing goes on past the value.
    const SCommandLine line = Parse({"-data", "/Some/Data-Root", "-nosplash"});
    EXPECT_STREQ(line.DataRoot.c_str(), "/Some/Data-Root");
    EXPECT_TRUE(line.NoSplash);
    EXPECT_FALSE(Parse({"-data"}).Error.IsEmpty());
    // The folder is a value: options in its name do not count.
    const SCommandLine folder = Parse({"-data", "/srv/km-base/-extra2-nosound"});
    // The folder's name holds both "-base" and "-extra2": a result of 0 or 2 here would mean that
    // the value was searched for options.
    EXPECT_EQ(folder.RequestedAddOn, -1);
    EXPECT_FALSE(folder.NoSound);
}

TEST(CommandLine, TheAddOnIsTheRequestedOneElseTheDetectedOneElseZero) {
    SCommandLine line;
    EXPECT_EQ(GetAddOnNumber(line, -1), 0);
    EXPECT_EQ(GetAddOnNumber(line, 1), 1);
    // A requested 0 is a real choice: it must beat the detected add-on 1, so only a negative
    // number may fall through to detection.
    line.RequestedAddOn = 0;
    EXPECT_EQ(GetAddOnNumber(line, 1), 0);
    line.RequestedAddOn = 3;
    EXPECT_EQ(GetAddOnNumber(line, 1), 3);
}

}  // namespace
