#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Config/SndXmlDepth.h"
#include "SoundLibrary/Testing/SndParsedDepth.h"
#include "SoundLibrary/Testing/SndTestHost.h"

namespace {

std::string Nested(int levels, const std::string& name = "a") {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<" + name + ">";
    for (int i = 0; i < levels; ++i) text += "</" + name + ">";
    return text;
}

// The scan and the parser read the same structure out of markup that hides
// "<" and "</" in comments, CDATA, attribute values, declarations and
// unknown tags, and out of UTF-8 lead bytes that carry the parser over
// them (a declaration without an encoding, or a byte order mark, makes the
// text UTF-8; another encoding does not).
TEST(SndXmlDepth, FollowsTheParsersReading) {
    const std::string utf8Body = "<a>\xE0</a><a>\xE0</a><a>\xE0</a><b/></a></a></a></a>";
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 0},
        {"   ", 0},
        {"<a><b><c/></b></a>", 3},
        {"<a><!-- </a></a> --><b><c/></b></a>", 3},
        {"<a><![CDATA[</a></a>]]><b/></a>", 2},
        {"<a x=\"/></a>\"><b y='</a>'><c/></b></a>", 3},
        {"<a x=1><b/></a>", 2},
        {"<a x=1\"><b/></a>", 1},  // a quote in an unquoted value
        {"<!DOCTYPE a [<!ELEMENT a ANY>]><a><b/></a>", 0},
        {"<?pi </a> ?><a><b/></a>", 0},
        {"<?xml version=\"1>0\" ?><a><b/></a>", 2},
        {"<?xml version=\"1.0\" other=\"x>y\"?><a/>", 0},
        {"<?xml version=\"1.0\"?>" + utf8Body, 4},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + utf8Body, 1},
        {"<?xml encoding='utf8'?>" + utf8Body, 4},
        {"<?xml encoding=\"&#x55;TF-8x\"?>" + utf8Body, 4},
        {"<?xml encoding=\"\"?>" + utf8Body, 4},
        {"<?xml encodingX=latin1?>" + utf8Body, 1},
        {"<?xml encoding=\"latin1\"?><?xml?>" + utf8Body, 1},  // the first declaration chooses
        {"\xEF\xBB\xBF" + utf8Body, 4},
        {utf8Body, 1},
        {"<a>&#x41;&amp;<b/></a>", 2},
        {"<a>&#x4G;<b/></a>", 1},
        {"<a><b></b ></a>", 2},
        {"<a><b></c><d><e/></d></b></a>", 2},
        {"<a.b-c:d><_e>\xC3\xA9</_e></a.b-c:d>", 2},
        {"<a><b>\xF0", 2},
        {Nested(60), 60},
    };
    for (const auto& [text, depth] : cases) {
        EXPECT_EQ(SndParsedDepth(text), depth) << text;
        EXPECT_EQ(SndXmlDepth(text), depth) << text;
    }
    // Past the limit the scan stops.
    EXPECT_EQ(SndXmlDepth(Nested(200), 1000), 200u);
    EXPECT_EQ(SndXmlDepth(Nested(200)), kSndMaxXmlDepth + 1);
    EXPECT_EQ(SndXmlDepth(Nested(200), 20), 21u);
}

// Texts made of the pieces the parser reads in more than one way, in any
// order: the scan finds the depth the parser reaches in every one.
TEST(SndXmlDepth, FollowsTheParserThroughMixedMarkup) {
    const char* const kPieces[] = {"<a>", "</a>", "<b x='1'>", "</b>", "<c/>", "<a", ">", "/>", "</", "<!--", "-->",
                                   "<![CDATA[", "]]>", "<!X ", "<?xml ", "encoding=\"latin1\"", "encoding='UTF-8'",
                                   "version=", "?>", "\"", "'", "=", " ", "\n", "\xE0", "\xC3", "\xF0", "\xEF\xBB\xBF",
                                   "&#x41;", "&#x4", ";", "&amp;", "&", "text", "_n", "<\xC3\xA9>", "\0"};
    uint32_t state = 12345;
    const auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const uint32_t pieces = 1 + next(40);
        for (uint32_t i = 0; i < pieces; ++i) {
            const char* piece = kPieces[next(std::size(kPieces))];
            text.append(piece, piece[0] == '\0' ? 1 : strlen(piece));
        }
        ASSERT_EQ(SndXmlDepth(text), SndParsedDepth(text)) << round << ": " << text;
    }
}

// Forty thousand levels would run the parser's recursion out of stack: such
// a file is refused and reads as an unparsable one.
TEST(SndXmlDepth, DeepFilesAreRefusedBeforeParsing) {
    CSndTestHost host;
    host.Put("deep.xml", "<Root><S><K>7</K></S>" + Nested(40000, "x") + "</Root>");
    CSndConfig config("deep.xml", true);
    EXPECT_FALSE(config.HasDocument());
    EXPECT_EQ(config.GetInt("S", "K", 3), 3);
    ASSERT_FALSE(host.logs.empty());
    EXPECT_EQ(host.logs.back(), "CSndConfig::LoadDocument: deep.xml nests elements deeper than 128 levels");
    CSndConfigIterator descriptions("deep.xml", "S");  // as description files and play lists are read
    EXPECT_FALSE(descriptions.NextElement());
    // As deep as allowed still reads.
    host.Put("deep.xml", "<Root><S><K>7</K></S>" + Nested(int(kSndMaxXmlDepth) - 1, "x") + "</Root>");
    EXPECT_TRUE(config.LoadDocument());
    EXPECT_EQ(config.GetInt("S", "K", 3), 7);
}

// Parses `text` placed so that its last byte is the last one before a page
// that cannot be read: a parser that reads past the text faults.
bool ParsesAtPageEnd(const std::vector<uint8_t>& text) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t pages = (text.size() + page - 1) / page + 1;
    auto* memory = static_cast<uint8_t*>(mmap(nullptr, pages * page, PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (memory == MAP_FAILED) return false;
    uint8_t* guard = memory + (pages - 1) * page;
    mprotect(guard, page, PROT_NONE);
    uint8_t* start = guard - text.size();
    memcpy(start, text.data(), text.size());
    TiXmlDocument document;
    document.Parse(reinterpret_cast<const char*>(start), nullptr, TIXML_ENCODING_UNKNOWN);
    const bool parsed = !document.Error();
    munmap(memory, pages * page);
    return parsed;
}

// The parser steps over a UTF-8 lead byte by the length it announces, also
// at the very end of a file, and so reads up to three bytes past it: the
// zeros a text file is read with stop it there.
TEST(SndFile, TextFilesEndInZerosThatStopTheParser) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CSndTestHost host;
    for (const char* tail : {"\xC3", "\xE0", "\xF0", "\xF0\x9F"}) {
        const std::string content = std::string("<?xml version=\"1.0\"?><R><K>1</K>x") + tail;
        host.Put("tail.xml", content);
        const SndBuffer text = CSndFile::LoadTextFile("tail.xml");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->size(), content.size() + CSndFile::kTextPadding);
        EXPECT_FALSE(ParsesAtPageEnd(*text)) << tail;  // unclosed, and no fault
    }
    // With a single terminating zero the parser would run into the next page.
    const std::string content = "<?xml version=\"1.0\"?><R>x\xF0";
    std::vector<uint8_t> single(content.begin(), content.end());
    single.push_back(0);
    EXPECT_DEATH(ParsesAtPageEnd(single), "");
}

}  // namespace
