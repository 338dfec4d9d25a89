/*
 * Pins down the observable rules of the narrow and wide strings and the bounded buffer helpers:
 * exact capacities, truncation points, self-assignment, null sources, hash values and conversions.
 * Each test builds its own strings and shares no state with the others. The optimised hash is
 * checked twice, against a plain byte-by-byte version and against constants worked out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TwLib/Strings/BoundedString.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/Strings/WStr.h"

namespace {

using Tw::CStr;

TEST(Str, ReserveRoundsToEightWithoutGrowthFactor) {
    CStr s;
    EXPECT_EQ(s.GetRawBuffer(), nullptr);
    s.Reserve(1);
    EXPECT_EQ(s.GetCapacity(), 8u);
    EXPECT_STREQ(s.c_str(), "");
    const char* before = s.GetRawBuffer();
    // A request equal to the capacity must not reallocate, so the pointer is compared too.
    s.Reserve(8);
    EXPECT_EQ(s.GetCapacity(), 8u);
    EXPECT_EQ(s.GetRawBuffer(), before);
    s.Reserve(9);
    EXPECT_EQ(s.GetCapacity(), 16u);
    s.Assign("0123456789");   // needs 11 bytes: fits in 16
    EXPECT_EQ(s.GetCapacity(), 16u);
    s.Append("0123456789");   // needs 21 -> exactly 24, no doubling
    EXPECT_EQ(s.GetCapacity(), 24u);
    EXPECT_STREQ(s.c_str(), "01234567890123456789");
}

TEST(Str, FormatNeverGrows) {
    // Nothing was reserved, so there is no room to format into and no buffer appears.
    CStr unreserved;
    unreserved.Format("%s", "hello");
    EXPECT_TRUE(unreserved.IsEmpty());
    EXPECT_EQ(unreserved.GetRawBuffer(), nullptr);

    CStr s(16u);
    s.Format("%s", std::string(40, 'x').c_str());
    // 16 bytes hold 15 characters and the terminator; the other 25 are dropped.
    EXPECT_EQ(s.GetLength(), 15u);
    EXPECT_EQ(s.GetCapacity(), 16u);
    EXPECT_EQ(std::string(s.c_str()), std::string(15, 'x'));

    CStr t(16u);
    t.Assign("abc");
    t.AppendFormat("%d-%d", 12, 345);
    EXPECT_STREQ(t.c_str(), "abc12-345");
    t.AppendFormat("%s", "0123456789");  // 6 bytes of room left
    EXPECT_STREQ(t.c_str(), "abc12-345012345");
    EXPECT_EQ(t.GetCapacity(), 16u);
    // The text is cleared before the format is looked at, so a null format still empties it.
    t.Format(nullptr);
    EXPECT_TRUE(t.IsEmpty());
}

TEST(Str, AssignPrefixOfItselfAndMid) {
    CStr s("hello world");
    s.Assign(s.GetRawBuffer(), 50);  // beyond the length: nothing changes
    EXPECT_STREQ(s.c_str(), "hello world");
    s.Assign(s.GetRawBuffer(), 5);
    EXPECT_STREQ(s.c_str(), "hello");
    // The text is now "hello", so start 5 lies just at its end.
    EXPECT_TRUE(s.Mid(5, 3).IsEmpty());
    EXPECT_STREQ(s.Mid(1, 3).c_str(), "ell");
    EXPECT_STREQ(s.Mid(3, 100).c_str(), "lo");
    CStr left;
    left.AssignLeft(s, 2);
    EXPECT_STREQ(left.c_str(), "he");
}

TEST(Str, AppendToItselfWhileGrowing) {
    CStr s("abcdefg");  // capacity 8: appending itself must grow
    // Needs 7 + 7 + 1 = 15 bytes, so the source's buffer is replaced during the append.
    s.Append(s);
    EXPECT_STREQ(s.c_str(), "abcdefgabcdefg");
    // Grows again from a pointer into the own text: 14 + 2 + 1 = 17 bytes exceed the capacity of
    // 16.
    s.Append(s.GetRawBuffer() + 1, 2);
    EXPECT_STREQ(s.c_str(), "abcdefgabcdefgbc");
}

TEST(Str, NullSourcesReadAsEmpty) {
    // The cast selects the char constructor among those that take a pointer.
    CStr a(static_cast<const char*>(nullptr));
    CStr b(nullptr, 5);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(Tw::CompareStrings(a, CStr("")), 0);
    EXPECT_TRUE(Tw::StringEquals(a, b));
    a.Append(static_cast<const char*>(nullptr));
    EXPECT_FALSE(a.Contains(CStr("")));  // no buffer
    CStr c("abc", 2);
    EXPECT_STREQ(c.c_str(), "ab");
    CStr d("abc", 10);
    EXPECT_STREQ(d.c_str(), "abc");
}

TEST(Str, CaseAndCharacterHelpers) {
    CStr s("Maps\\User/My Map");
    EXPECT_TRUE(s.StartsWithNoCase("MAPS\\user", 9));
    // The tenth byte of the text is '/', not 'x'.
    EXPECT_FALSE(s.StartsWithNoCase("maps\\userx", 10));
    EXPECT_FALSE(CStr("ab").StartsWithNoCase("abc", 3));
    EXPECT_TRUE(s.Contains(CStr("User")));
    EXPECT_FALSE(s.Contains(CStr("user")));
    // Taken before the edits below, to show that they leave the cached value correct.
    const uint32_t hash = s.ComputeHash();
    s.ReplaceChar('/', '\\');
    s.MakeLower();
    EXPECT_STREQ(s.c_str(), "maps\\user\\my map");
    EXPECT_EQ(s.GetCachedHash(), hash);  // kept: the hash ignores both
    s.RemoveChar(' ');
    EXPECT_STREQ(s.c_str(), "maps\\user\\mymap");
    EXPECT_LT(Tw::CompareStringsNoCase(CStr("ABC"), CStr("abd")), 0);
    EXPECT_EQ(Tw::CompareStringsNoCase(CStr("ABC"), CStr("abc")), 0);
    // Case counts here, and 'A' (0x41) sorts before 'a' (0x61).
    EXPECT_LT(Tw::CompareStrings(CStr("ABC"), CStr("abc")), 0);
}

// The hash one byte after another, as plainly as it can be written.
uint32_t PlainStringHash(const std::string& text) {
    // Serves as the reference for both library functions, so it must stay free of their shortcuts:
    // no summing of six bytes and no hash kept four bits up.
    if (text.empty()) return 0;
    uint32_t h = 0;
    for (char c : text) {
        c = Tw::AsciiToLower(c);
        if (c == '/') c = '\\';
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
        const uint32_t g = h & 0xF0000000u;
        if (g != 0) h = h ^ (g >> 24) ^ g;
    }
    if (h == 0) return 1;
    return ((h << 16) | (h >> 16)) * 0x6C078965u;
}

TEST(Str, HashAndLengthAgreeWithThePlainHash) {
    // Short and long texts, the six- and seven-byte boundaries, cases, slashes and
    // bytes from 0x80 on at the start, inside and after the first seven.
    const std::vector<std::string> texts = {"a",          "abcde",           "abcdef",          "abcdefg",         "ABCDEFGH", "Generic", "\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f",
                                            "Entity_Type_39595", "data/Base\\SHR/x", "\x80" "bcdefghij", "abc\xff" "defgh",
                                            "abcdefg\xe9z",      "@[`{Zz/\\",        "B_Gen_000_Copy9_ZZZZZZZZZZZZZZ"};
    // "abcde" takes only the byte loop, "abcdef" only the six-byte sum, and "abcdefg" the sum and
    // one step. A leading 0x80 rules the sum out, and the 0x7F bytes bring it to its maximum,
    // 0x0877776F.
    for (const std::string& text : texts) {
        uint32_t length = 0;
        EXPECT_EQ(Tw::ComputeStringHashAndLength(text.c_str(), length), PlainStringHash(text)) << text;
        EXPECT_EQ(length, text.size()) << text;
        EXPECT_EQ(Tw::ComputeStringHash(text.c_str()), PlainStringHash(text)) << text;
    }
    // Starts at a wrong value to show that the length is written even when the function returns
    // early.
    uint32_t length = 7;
    EXPECT_EQ(Tw::ComputeStringHashAndLength("", length), 0u);
    EXPECT_EQ(length, 0u);
}

TEST(Str, EqualsNoCaseFoldsOnlyAsciiLetters) {
    struct SCase {
        const char* a;
        const char* b;
        bool equal;
    };
    const SCase cases[] = {
        {"Entity_Type_39595", "ENTITY_TYPE_39595", true},
        {"abcdefgh", "ABCDEFGH", true},
        {"abcdefgh", "ABCDEFGI", false},
        {"@[`{", "`{@[", false},  // the neighbours of the letters are not letters
        {"a@", "A`", false},
        {"\xe9t\xe9_long_name", "\xc9T\xc9_LONG_NAME", false},  // bytes from 0x80 on compare as they are
        {"\xe9t\xe9_long_name", "\xe9T\xe9_LONG_NAME", true},
        {"abcdefghijklmnopQ", "ABCDEFGHIJKLMNOPq", true},
        {"abcdefghijklmnopQ", "ABCDEFGHIJKLMNOPr", false},
        {"abcdefghijklm", "ABCDEFGHIJKLM", true},  // the tail overlaps the first eight
        {"abcdefghiXklm", "ABCDEFGHIJKLM", false},
        {"abcdefghijklm", "ABCDEFGHIJKLx", false},
        {"abcdefg", "ABCDEFh", false},
    };
    // '@' and '`' differ by 0x20 just as 'A' and 'a' do, so folding by that bit alone would fail
    // here. The 17-byte texts leave one byte for the overlapping tail, and the 7-byte one takes
    // the byte loop.
    for (const SCase& c : cases) {
        EXPECT_EQ(Tw::EqualsNoCase(c.a, c.b, static_cast<uint32_t>(strlen(c.a))), c.equal) << c.a << " / " << c.b;
    }
}

TEST(Str, HashFollowsTheAlgorithm) {
    // Check values worked out by hand: "a" -> h = 0x61, rotated 0x00610000,
    // times 0x6C078965 keeps (0x61 * 0x8965) << 16 = 0x0F450000.
    EXPECT_EQ(Tw::ComputeStringHash("a"), 0x0F450000u);
    // 'A' (0x41) is hashed as 0x61.
    EXPECT_EQ(Tw::ComputeStringHash("A"), 0x0F450000u);
    // "ab" -> h = 0x672; "a/B" and "a\\b" -> h = 0x6722.
    EXPECT_EQ(Tw::ComputeStringHash("ab"), 0x8CFA0000u);
    // The slash counts as 0x5C: 0x610 + 0x5C = 0x66C, then 0x66C0 + 0x62 = 0x6722.
    EXPECT_EQ(Tw::ComputeStringHash("a/B"), 0xE26A0000u);
    EXPECT_EQ(Tw::ComputeStringHash("a\\b"), 0xE26A0000u);
    // Byte 0x80 adds -128: h = 0xFFFFFF80, g = 0xF0000000, h ^= 0xF0 ^ g
    // gives 0x0FFFFF70, rotated 0xFF700FFF, times the multiplier 0xC3BEC69B.
    EXPECT_EQ(Tw::ComputeStringHash("\x80"), 0xC3BEC69Bu);
    EXPECT_EQ(Tw::ComputeStringHash(""), 0u);
    EXPECT_EQ(Tw::ComputeStringHash(nullptr), 0u);
    // A count of 0 on a non-empty text gives 1, keeping 0 for empty ones.
    EXPECT_EQ(Tw::ComputeStringHash("x", 0), 1u);
    // The count limits the bytes hashed.
    EXPECT_EQ(Tw::ComputeStringHash("abc", 2), Tw::ComputeStringHash("ab"));

    CStr s("Data\\Base/Shr");
    // Assigning a text does not hash it; the value is computed when first asked for.
    EXPECT_EQ(s.GetCachedHash(), 0u);
    EXPECT_EQ(s.GetHash(), Tw::ComputeStringHash("data/base\\shr"));
    s.Append("x");
    EXPECT_EQ(s.GetCachedHash(), 0u);  // appends reset it
}

TEST(Str, Utf16RoundTrip) {
    // Covers characters of one, two, three and four UTF-8 bytes; the last is a surrogate pair in
    // UTF-16.
    const std::u16string wide = u"Gr\u00FC\u00DFe \u6771\u4EAC \U0001F600";
    CStr s(wide);
    // The literal is split before "e" because the hex escape would otherwise take it in as another
    // digit.
    EXPECT_STREQ(s.c_str(), "Gr\xC3\xBC\xC3\x9F" "e \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(s.ToUtf16(), wide);
    Tw::CWStr w(s);
    EXPECT_EQ(static_cast<const std::u16string&>(w), wide);
    EXPECT_STREQ(w.ToUtf8().c_str(), s.c_str());
    // Ill-formed UTF-8 becomes U+FFFD rather than failing.
    Tw::CWStr bad("a\xFF" "b");
    EXPECT_EQ(static_cast<const std::u16string&>(bad), u"a\uFFFDb");
}

TEST(WStr, FormatStaysWithinCapacity) {
    Tw::CWStr w(8u);
    EXPECT_EQ(w.GetCapacity(), 8u);
    w.Format(L"%d:%ls", 42, L"abcdefghijklmnopqrstuvwxyz");
    // Eight units leave seven for text: "42:" and four letters. The formatter reports failure
    // here, so this also checks that the part which fits is kept.
    EXPECT_EQ(static_cast<const std::u16string&>(w), u"42:abcd");
    w = u"x";
    w += u"yz";
    EXPECT_EQ(static_cast<const std::u16string&>(w), u"xyz");
    w = w.c_str();  // a source inside the string itself
    EXPECT_EQ(static_cast<const std::u16string&>(w), u"xyz");
}

TEST(WStr, CapacityGrowsByTheRuleOfCStr) {
    const wchar_t* kLong = L"0123456789abcdefghijklmnopqrstuvwxyz0123456789";
    struct SCase {
        const char* Name;
        std::function<void(Tw::CWStr&)> Prepare;
        uint32_t Capacity;  // what a CStr of the same text and reservations would have
        const char16_t* Formatted;
    };
    // Capacities follow from the units needed with the terminator: 20 + 1 = 21 gives 24, and 3 + 9
    // + 1 = 13 gives 16. The formatted text is then one unit shorter than the capacity, or empty
    // when that is 0.
    const SCase cases[] = {
        {"never reserved", [](Tw::CWStr&) {}, 0, u""},
        {"reserved 1", [](Tw::CWStr& w) { w.Reserve(1); }, 8, u"0123456"},
        {"reserved 9", [](Tw::CWStr& w) { w.Reserve(9); }, 16, u"0123456789abcde"},
        {"reserved 10 through the constructor", [](Tw::CWStr& w) { w = Tw::CWStr(10u); }, 16, u"0123456789abcde"},
        {"grown by a text of 20 units", [](Tw::CWStr& w) { w = u"abcdefghijklmnopqrst"; }, 24,
         u"0123456789abcdefghijklm"},
        {"grown by appending", [](Tw::CWStr& w) {
             w = "abc";
             w += u"defghijkl";
         },
         16, u"0123456789abcde"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Tw::CWStr w;
        c.Prepare(w);
        EXPECT_EQ(w.GetCapacity(), c.Capacity);
        w.Format(L"%ls", kLong);
        EXPECT_EQ(static_cast<const std::u16string&>(w), c.Formatted);
        // Checked again after formatting, since the cut output must not have raised it.
        EXPECT_EQ(w.GetCapacity(), c.Capacity);
    }
    // AppendFormat fills what is left behind the text.
    Tw::CWStr w(16u);
    // Three units and the terminator fit in the 16 already there, which leaves 12 for the append.
    w = u"abc";
    w.AppendFormat(L"%ls", kLong);
    EXPECT_EQ(static_cast<const std::u16string&>(w), u"abc0123456789ab");
    // A smaller request changes nothing.
    w.Reserve(3);
    EXPECT_EQ(w.GetCapacity(), 16u);
}

TEST(BoundedString, NeverWritesBeyondTheBuffer) {
    char buffer[8];
    // The filler makes a stray write visible and leaves the buffer without a terminator.
    memset(buffer, 'Z', sizeof buffer);
    // Told of only 6 bytes, it may write indices 0 to 5, so index 6 must keep its filler.
    Tw::FormatBounded(buffer, 6, "%s", "abcdefgh");
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(buffer[6], 'Z');
    // Five characters are in place, so two more and the terminator fill the 8 bytes.
    Tw::AppendBounded(buffer, 8, "xyz", 3);
    EXPECT_STREQ(buffer, "abcdexy");
    Tw::CopyStringBounded(buffer, 8, nullptr, 3);
    EXPECT_STREQ(buffer, "");
    Tw::CopyStringBounded(buffer, 8, "hello", 2);
    EXPECT_STREQ(buffer, "he");
    // Behind "he" six bytes remain: five digits and the terminator.
    Tw::AppendFormatBounded(buffer, 8, "%d", 123456);
    EXPECT_STREQ(buffer, "he12345");
    char* copy = Tw::DuplicateStringN("abcdef", 3);
    EXPECT_STREQ(copy, "abc");
    Tw::FreeStringCopy(copy);
    EXPECT_EQ(Tw::DuplicateStringN(nullptr, 3), nullptr);
    // An array rather than a pointer to a literal, as the helpers write into the text.
    char text[] = "A/B/C";
    Tw::ReplaceCharInString(text, '/', '\\');
    Tw::LowerCaseString(text);
    EXPECT_STREQ(text, "a\\b\\c");
}

}  // namespace
