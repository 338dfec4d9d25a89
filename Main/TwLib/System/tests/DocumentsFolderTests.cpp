#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "TwLib/System/DocumentsFolder.h"

namespace {

std::string EntryOf(const std::string& text) {
    std::istringstream in(text);
    return Tw::ReadUserDirsDocumentsEntry(in, "/home/ann");
}

TEST(DocumentsFolder, UserDirsEntry) {
    struct SCase {
        std::string text;
        std::string expected;
    };
    const std::string longLine(Tw::kMaxUserDirsLineLength + 1, 'x');
    const std::string longEntry = "XDG_DOCUMENTS_DIR=\"/" + std::string(Tw::kMaxUserDirsLineLength, 'd') + "\"";
    const SCase cases[] = {
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/ann/Docs"},
        {"XDG_DOCUMENTS_DIR=\"/data/docs\"", "/data/docs"},  // no line end
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", ""},
        {"", ""},
        // A line beyond the bound is skipped, however long, and the next
        // line still counts; an entry that long is no entry.
        {longLine + longLine + "\nXDG_DOCUMENTS_DIR=\"$HOME/After\"\n", "/home/ann/After"},
        {longEntry + "\n", ""},
        {std::string(Tw::kMaxUserDirsLineLength, 'y') + "\nXDG_DOCUMENTS_DIR=\"/exact\"\n", "/exact"},
    };
    for (const SCase& c : cases) EXPECT_EQ(EntryOf(c.text), c.expected) << c.text.substr(0, 60);

    // Only the first kMaxUserDirsLines lines are read.
    std::string many;
    for (int i = 0; i < Tw::kMaxUserDirsLines; ++i) many += "#\n";
    EXPECT_EQ(EntryOf(many + "XDG_DOCUMENTS_DIR=\"/late\"\n"), "");
    EXPECT_EQ(EntryOf(many.substr(2) + "XDG_DOCUMENTS_DIR=\"/last\"\n"), "/last");
}

}  // namespace
