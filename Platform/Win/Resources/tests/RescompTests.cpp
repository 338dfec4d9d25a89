/*
 * Small XML scripts go through the rescomp parser, and its diagnostics, parsed strings and
 * cross-language checks are compared with the expected ones. All tests but the last work in
 * memory: ParseScript fills one set and reports into an error list, and CheckSets then compares
 * whole sets with each other. The last test runs the built tool through a shell and looks at its
 * exit status, stderr and output file, so it needs a POSIX system and a writable temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ResourceScript.h"

namespace {

// Joins the diagnostics, one per line, in the order reported. The parser's return value is
// dropped: a script that parses without complaint gives an empty string, which matches no expected
// message.
std::string ParseErrors(const std::string& text) {
    Rescomp::SResourceSet set;
    std::vector<Rescomp::SDiagnostic> errors;
    Rescomp::ParseScript("a.xml", text, set, errors);
    std::string all;
    for (const auto& error : errors) all += error.Text() + "\n";
    return all;
}

struct SBadScript {
    const char* text;
    // The start of the joined diagnostics. With a closing newline it pins the whole first message;
    // without one, the message may go on with details.
    const char* error;
};

TEST(Rescomp, EachMistakeFailsWithFileLineAndMessage) {
    // Where a script has line breaks, they put the fault below the first line, so that a wrong
    // line count shows. 5 and 0x5 are the same number, hence a duplicate; the hotspot 9,1 lies
    // outside an image 8 wide. Of the two UTF-8 cases, C3 at the very end is a two-byte character
    // cut in half, and ED A0 80 would encode a surrogate, which UTF-8 forbids.
    const SBadScript cases[] = {
        {"<resources>\n<strings>\n<s id=\"1\">x</strings>\n</resources>", "a.xml:3: malformed XML"},
        {"<resources>\n  <dialogs/>\n</resources>", "a.xml:2: unknown element <dialogs>\n"},
        {"<resource/>", "a.xml:1: unknown element <resource>; expected <resources>\n"},
        {"<resources><strings>\n<s id=\"1\" lang=\"de\">x</s></strings></resources>",
         "a.xml:2: unknown attribute 'lang' of <s>\n"},
        {"<resources>\n<dialog id=\"5\" x=\"0\" y=\"0\" w=\"9\" h=\"9\">\n"
         "<control kind=\"slider\" id=\"7\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></dialog></resources>",
         "a.xml:3: unknown kind 'slider' of <control>\n"},
        {"<resources><dialog id=\"5\" x=\"0\" y=\"0\" w=\"9\" h=\"9\">\n<control kind=\"edit\" id=\"7\" x=\"0\" y=\"0\" "
         "w=\"1\" h=\"1\" style=\"multiline fancy\"/></dialog></resources>",
         "a.xml:2: unknown style 'fancy' of <control>\n"},
        {"<resources><dialog id=\"5\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" style=\"popup wobbly\"/></resources>",
         "a.xml:1: unknown style 'wobbly' of <dialog>\n"},
        {"<resources><strings>\n\n<s>text</s></strings></resources>", "a.xml:3: <s> has no 'id'\n"},
        {"<resources><strings><s id=\"IDOK\">x</s></strings></resources>",
         "a.xml:1: 'id' of <s> is not a number: \"IDOK\"\n"},
        {"<resources><strings><s id=\"70000\">x</s></strings></resources>", "a.xml:1: 'id' of <s> is out of range"},
        {"<resources><strings>\n<s id=\"5\">x</s>\n<s id=\"0x5\">y</s></strings></resources>",
         "a.xml:3: duplicate string 5 (first at a.xml:2)\n"},
        {"<resources><dialog id=\"5\" x=\"0\" y=\"0\" w=\"9\" h=\"9\">\n<control kind=\"check\" id=\"7\" x=\"0\" "
         "y=\"0\" w=\"1\" h=\"1\"/>\n<control kind=\"radio\" id=\"7\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></dialog></resources>",
         "a.xml:3: duplicate control 7 in dialog 5\n"},
        {"<resources><dialog id=\"5\" x=\"0\" y=\"0\" w=\"9\"/></resources>", "a.xml:1: <dialog> has no 'h'\n"},
        {"<resources><strings><s id=\"1\">bad \\q escape</s></strings></resources>",
         "a.xml:1: unknown escape '\\q' in <s>\n"},
        {"<resources><accelerators id=\"1\">\n<key vk=\"Pling\" cmd=\"5\"/></accelerators></resources>",
         "a.xml:2: unknown key 'Pling' of <key>\n"},
        {"<resources><accelerators id=\"1\">\n<key vk=\"F99999999999\" cmd=\"5\"/></accelerators></resources>",
         "a.xml:2: unknown key 'F99999999999' of <key>\n"},
        {"<resources><accelerators id=\"1\">\n<key vk=\"Z\" mods=\"ctrl+hyper\" cmd=\"5\"/></accelerators></resources>",
         "a.xml:2: unknown modifier 'hyper' of <key>\n"},
        {"<resources><image id=\"1\" kind=\"sound\" file=\"a.wav\" width=\"1\" height=\"1\"/></resources>",
         "a.xml:1: unknown kind 'sound' of <image>\n"},
        {"<resources><image id=\"1\" kind=\"cursor\" file=\"a.png\" width=\"8\" height=\"8\" hotspot=\"9,1\"/></resources>",
         "a.xml:1: 'hotspot' of <image> is not a point inside the image"},
        {"<resources><menu id=\"1\"><popup text=\"x\">\n<item text=\"y\"/></popup></menu></resources>",
         "a.xml:2: <item> has no 'id'\n"},
        {"<resources>\n  stray\n</resources>", "a.xml:2: unexpected text in <resources>\n"},
        {"<resources>\n<strings><s id=\"1\">cut \xC3", "a.xml:2: malformed XML: not UTF-8\n"},
        {"<resources>\n\n<strings><s id=\"1\">\xED\xA0\x80</s></strings></resources>", "a.xml:3: malformed XML: not UTF-8\n"},
    };
    for (const SBadScript& c : cases) {
        const std::string errors = ParseErrors(c.text);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(errors.rfind(c.error, 0), 0u) << c.text << "\n gave: " << errors;
    }
}

TEST(Rescomp, AZeroByteIsMalformed) {
    EXPECT_EQ(ParseErrors(std::string("<resources>\n\0</resources>", 25)), "a.xml:2: malformed XML: a zero byte\n");
}

TEST(Rescomp, EntitiesAndEscapesBecomeTheirCharacters) {
    Rescomp::SResourceSet set;
    std::vector<Rescomp::SDiagnostic> errors;
    // The doubled backslashes are C++ escapes: the script itself holds \t and \\, which the parser
    // turns into a tab and one backslash. Hexadecimal 41 and decimal 66 are A and B.
    ASSERT_TRUE(Rescomp::ParseScript("a.xml",
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources><strings>"
                                     "<s id=\"1\">&lt;&#x41;&#66;&amp;\u00e4\\t\\\\  two  spaces</s>"
                                     "<s id=\"2\"/></strings></resources>",
                                     set, errors));
    ASSERT_EQ(set.strings.size(), 2u);
    EXPECT_EQ(set.strings[0].text, u"<AB&\u00e4\t\\  two  spaces");
    // An empty element still yields an entry.
    EXPECT_EQ(set.strings[1].text, u"");
}

TEST(Rescomp, AnIdInOneLanguageOnlyIsRefused) {
    std::vector<Rescomp::SResourceSet> sets(3);
    std::vector<Rescomp::SDiagnostic> errors;
    // The first set keeps its default language and plays the neutral part; the other two are the
    // languages that must hold the same numbers.
    sets[1].language = 0x0409;
    sets[1].folder = "en";
    sets[2].language = 0x0407;
    sets[2].folder = "de";
    ASSERT_TRUE(Rescomp::ParseScript("n.xml", "<resources><strings><s id=\"9\">n</s></strings></resources>", sets[0], errors));
    ASSERT_TRUE(Rescomp::ParseScript("en/a.xml", "<resources><strings>\n<s id=\"7\">x</s>\n<s id=\"8\">y</s></strings></resources>",
                                     sets[1], errors));
    ASSERT_TRUE(Rescomp::ParseScript("de/a.xml", "<resources><strings>\n<s id=\"8\">y</s>\n<s id=\"9\">z</s></strings></resources>",
                                     sets[2], errors));
    // String 8 is in both languages and passes. 7 has no German twin, which is one error. 9 is in
    // the neutral set and in German, which gives two: it duplicates the neutral entry, and that
    // entry does not count as its English twin.
    EXPECT_FALSE(Rescomp::CheckSets(sets, errors));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].Text(), "en/a.xml:2: string 7 is in the en resources only (missing in de)");
    EXPECT_EQ(errors[1].Text(), "de/a.xml:3: duplicate string 9 (also language-neutral)");
    EXPECT_EQ(errors[2].Text(), "de/a.xml:3: string 9 is in the de resources only (missing in en)");
}

// Runs rescomp; answers its exit status and what it wrote to stderr.
int RunRescomp(const std::string& folder, const std::string& output, std::string& messages) {
    // The log lies next to the output, so that folder must exist and be writable.
    const std::string log = output + ".log";
    // Single quotes keep paths with spaces together; a path must not contain a single quote
    // itself.
    const std::string command =
        std::string(TW_RESCOMP) + " --prefix T --out '" + output + "' '" + folder + "' 2>'" + log + "'";
    const int status = system(command.c_str());
    std::ifstream in(log);
    messages.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    unlink(log.c_str());
    // -1 stands for a shell that did not exit normally, so it cannot be confused with an exit
    // status (0 to 255). A command the shell cannot find gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Rescomp, TheToolFailsTheBuildAndWritesNothingOnAnError) {
    // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards holds
    // the real folder name.
    std::string folder = ::testing::TempDir() + "tw_rescomp_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string output = folder + "/out.cpp";
    std::string messages;
    // The fixture compiles.
    EXPECT_EQ(RunRescomp(TW_WIN_FIXTURE, output, messages), 0) << messages;
    std::ifstream generated(output);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string code((std::istreambuf_iterator<char>(generated)), std::istreambuf_iterator<char>());
    EXPECT_NE(code.find("RegisterResourceSet(&kT_deSet)"), std::string::npos);

    mkdir((folder + "/en").c_str(), 0755);
    mkdir((folder + "/de").c_str(), 0755);
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the tool reads them. String 1 is only in en and string 2 only in de.
    std::ofstream(folder + "/en/a.xml") << "<resources>\n<strings>\n<s id=\"1\">a</s>\n</strings>\n</resources>\n";
    std::ofstream(folder + "/de/a.xml") << "<resources>\n<strings>\n<s id=\"2\">b</s>\n</strings>\n</resources>\n";
    EXPECT_EQ(RunRescomp(folder, output, messages), 1);
    EXPECT_NE(messages.find(folder + "/en/a.xml:3: string 1 is in the en resources only (missing in de)\n"),
              std::string::npos)
        << messages;
    // The first run created this file, so its absence shows that a failing run also removes
    // earlier output, which a build could otherwise pick up.
    EXPECT_NE(access(output.c_str(), F_OK), 0);
    (void)!system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
