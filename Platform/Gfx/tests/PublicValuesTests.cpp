/*
 * Pins the numbers, names and sizes that the graphics headers expose, so that a changed constant
 * or layout fails here. The first tests compare constants with literals and pass them through the
 * naming functions; the later ones compute vertex layouts, write and read packed elements and
 * build Caps from named profiles. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Names.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"

namespace {

using namespace Platform::Gfx;

TEST(GfxPublicValues, Formats) {
    const struct {
        uint32_t value;
        uint32_t expected;
        const char* name;
    } table[] = {
        {FMT_A8R8G8B8, 21, "A8R8G8B8"}, {FMT_X8R8G8B8, 22, "X8R8G8B8"}, {FMT_R5G6B5, 23, "R5G6B5"},
        {FMT_L8, 50, "L8"},             {FMT_D24S8, 75, "D24S8"},       {FMT_D16, 80, "D16"},
        {FMT_INDEX16, 101, "INDEX16"},  {FMT_R3G3B2, 27, "R3G3B2"},
    };
    // Each row is checked three ways: the number itself, number to name, and name back to number.
    // The expected number is a literal, as a constant compared with itself would pass after any
    // change.
    for (const auto& row : table) {
        EXPECT_EQ(row.value, row.expected) << row.name;
        EXPECT_EQ(FormatName(row.value), row.name);
        Format parsed{};
        // ASSERT and not EXPECT, because comparing `parsed` has no meaning when the name was not
        // recognised.
        ASSERT_TRUE(ParseFormatName(row.name, &parsed));
        EXPECT_EQ(parsed, row.value);
    }
    // FourCCs: the four characters, first in the lowest byte.
    const struct {
        uint32_t value;
        const char* code;
    } fourCCs[] = {{FMT_DXT1, "DXT1"}, {FMT_DXT3, "DXT3"}, {FMT_DXT5, "DXT5"}, {FMT_DF16, "DF16"},
                   {FMT_DF24, "DF24"}, {FMT_NULL, "NULL"}, {FMT_INST, "INST"}, {FOURCC_GET4, "GET4"}};
    for (const auto& row : fourCCs) {
        // The casts to uint8_t come before the widening, so that a negative char could not spread
        // its sign bits over the other bytes.
        const uint32_t expected = uint32_t(uint8_t(row.code[0])) | uint32_t(uint8_t(row.code[1])) << 8 |
                                  uint32_t(uint8_t(row.code[2])) << 16 | uint32_t(uint8_t(row.code[3])) << 24;
        EXPECT_EQ(row.value, expected) << row.code;
        EXPECT_EQ(FormatName(row.value), row.code);
    }
    // 'D', 'X', 'T', '1' are 0x44, 0x58, 0x54, 0x31; with the first in the lowest byte they read
    // backwards in the number.
    EXPECT_EQ(FMT_DXT1, 0x31545844u);
    EXPECT_EQ(FormatName(FourCC('A', 'B', 'C', 'D')), "ABCD");
    EXPECT_EQ(FormatName(999), "999");
}

TEST(GfxPublicValues, StatesUsagesLocksAndQueries) {
    const struct {
        uint32_t value;
        uint32_t expected;
        const char* name;
    } table[] = {
        {RS_ZENABLE, 7, "ZENABLE"},
        {RS_ZWRITEENABLE, 14, "ZWRITEENABLE"},
        {RS_ALPHABLENDENABLE, 27, "ALPHABLENDENABLE"},
        {RS_COLORVERTEX, 141, "COLORVERTEX"},
        {RS_POINTSIZE, 154, "POINTSIZE"},
        {RS_FOGSTART, 36, "FOGSTART"},
        {RS_DEPTHBIAS, 195, "DEPTHBIAS"},
        {RS_SLOPESCALEDEPTHBIAS, 175, "SLOPESCALEDEPTHBIAS"},
        {RS_BLENDOPALPHA, 209, "BLENDOPALPHA"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.value, row.expected) << row.name;
        EXPECT_EQ(RenderStateName(row.value), row.name);
    }
    // One more than 209, the highest state in the table above, so an array of this size can be
    // indexed by the state number.
    EXPECT_EQ(kRenderStateCount, 210u);
    EXPECT_EQ(kSamplerStateCount, 14u);
    EXPECT_EQ(kStageStateCount, 33u);
    EXPECT_EQ(USAGE_DYNAMIC | USAGE_WRITEONLY, 0x208u);
    EXPECT_EQ(LOCK_DISCARD, 0x2000u);
    EXPECT_EQ(LOCK_NOOVERWRITE, 0x1000u);
    // The name of 0x1000 comes before that of 0x2000, though the flags are written here the other
    // way round.
    EXPECT_EQ(LockFlagsName(LOCK_DISCARD | LOCK_NOOVERWRITE), "NOOVERWRITE|DISCARD");
    EXPECT_EQ(QUERYTYPE_EVENT, 8u);
    EXPECT_EQ(QUERYTYPE_RESOURCEMANAGER, 5u);
    EXPECT_EQ(TS_WORLD, 256u);
    EXPECT_EQ(STREAMSOURCE_INDEXEDDATA, 0x40000000u);
    EXPECT_EQ(STREAMSOURCE_INSTANCEDATA, 0x80000000u);
    // The high word tells the shader kind, and the major and minor version fill the two low bytes:
    // 3.0 gives 0x0300.
    EXPECT_EQ(VertexShaderVersion(3, 0), 0xFFFE0300u);
    EXPECT_EQ(PixelShaderVersion(1, 4), 0xFFFF0104u);
    EXPECT_EQ(PrimitiveTypeName(PT_TRIANGLELIST), "TRIANGLELIST");
}

// Each size is reached by two routes, from the flags and as the extent of the derived declaration,
// so the two cannot drift apart for these formats. 0x242 is 12 for position, 4 for diffuse and 2 *
// 8 for texture, 32 in all. The row of zeros covers a format without position, whose declaration
// is empty.
TEST(GfxPublicValues, FvfSizesAndDeclarations) {
    const struct {
        uint32_t fvf;
        uint32_t size;
    } table[] = {
        {0x102, 20}, {0x112, 32}, {0x242, 32}, {0x252, 44}, {FVF_XYZRHW | FVF_DIFFUSE, 20},
        {FVF_XYZ | FVF_TEX1 | FvfTexCoordSize3(0), 24}, {FVF_XYZB2 | FVF_LASTBETA_UBYTE4, 20}, {0, 0},
    };
    for (const auto& row : table) {
        EXPECT_EQ(FvfVertexSize(row.fvf), row.size) << std::hex << row.fvf;
        const std::vector<VertexElement> decl = DeclarationFromFvf(row.fvf);
        EXPECT_EQ(DeclarationStreamExtent(decl, 0), row.size) << std::hex << row.fvf;
    }
    // Position, diffuse, two texture sets.
    const std::vector<VertexElement> decl = DeclarationFromFvf(0x242);
    ASSERT_EQ(decl.size(), 4u);
    EXPECT_EQ(decl[1].Usage, DECLUSAGE_COLOR);
    EXPECT_EQ(decl[1].Offset, 12);
    EXPECT_EQ(decl[3].Usage, DECLUSAGE_TEXCOORD);
    EXPECT_EQ(decl[3].UsageIndex, 1);
    // 12 bytes of position, 4 of diffuse and 8 of the first texture set come before it.
    EXPECT_EQ(decl[3].Offset, 24);
    EXPECT_EQ(DeclTypeSize(DECLTYPE_SHORT2N), 4u);
    EXPECT_EQ(DeclTypeCapsBit(DECLTYPE_SHORT4N), DTCAPS_SHORT4N);
    EXPECT_EQ(DTCAPS_SHORT2N, 0x4u);
    EXPECT_EQ(DTCAPS_SHORT4N, 0x8u);
}

TEST(GfxVertexFormat, ElementsReadAndWriteTheirTypes) {
    uint8_t buffer[16];
    float out[4];
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    ASSERT_TRUE(WriteElement(DECLTYPE_D3DCOLOR, colour, buffer));
    EXPECT_EQ(buffer[0], 0);    // blue
    EXPECT_EQ(buffer[1], 128);  // green
    EXPECT_EQ(buffer[2], 255);  // red
    EXPECT_EQ(buffer[3], 64);   // alpha
    ASSERT_TRUE(ReadElement(DECLTYPE_D3DCOLOR, buffer, out));
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    // The byte 128 reads back as 128 / 255 = 0.50196, so the tolerance has to allow for rounding
    // to 8 bits.
    EXPECT_NEAR(out[1], 0.5f, 0.003f);

    const float uv[4] = {0.5f, -1.0f, 0, 0};
    ASSERT_TRUE(WriteElement(DECLTYPE_SHORT2N, uv, buffer));
    int16_t shorts[2];
    std::memcpy(shorts, buffer, 4);
    // 0.5 * 32767 = 16383.5, which rounds away from zero.
    EXPECT_EQ(shorts[0], 16384);
    EXPECT_EQ(shorts[1], -32767);
    ASSERT_TRUE(ReadElement(DECLTYPE_SHORT2N, buffer, out));
    EXPECT_NEAR(out[0], 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(out[1], -1.0f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);  // missing w reads as 1

    const uint16_t halves[2] = {0x3C00, 0xC000};  // 1.0, -2.0
    std::memcpy(buffer, halves, 4);
    ASSERT_TRUE(ReadElement(DECLTYPE_FLOAT16_2, buffer, out));
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -2.0f);
    EXPECT_FALSE(ReadElement(DECLTYPE_UNUSED, buffer, out));
}

// The result of MakeProfile is dereferenced directly for names that must exist; the one unknown
// name is tested for an empty result instead.
TEST(GfxCaps, NamedProfiles) {
    const Caps def = CapsFromProfile(*MakeProfile("default"));
    EXPECT_EQ(def.VertexShaderVersion, 0xFFFE0300u);
    EXPECT_EQ(def.PixelShaderVersion, 0xFFFF0300u);
    // 0xC is DTCAPS_SHORT2N (0x4) together with DTCAPS_SHORT4N (0x8).
    EXPECT_EQ(def.DeclTypes & 0xCu, 0xCu);
    const Platform::Profile profile = *MakeProfile("default");
    EXPECT_EQ(profile.GetNumber(ProfileKey::TextureMemory), 512u << 20);
    EXPECT_EQ(profile.GetNumber(ProfileKey::LocalVideoMemory), 256u << 20);
    EXPECT_EQ(profile.GetNumber(ProfileKey::MaxMultiSample), 4u);
    for (uint32_t f : {FMT_D16, FMT_NULL, FMT_INST, FMT_DXT1, FMT_DXT3, FMT_DXT5, FMT_L8}) {
        EXPECT_TRUE(ProfileSupportsFormat(profile, f)) << FormatName(f);
    }
    EXPECT_FALSE(ProfileSupportsFormat(profile, FMT_DF24));
    EXPECT_FALSE(ProfileSupportsFormat(profile, FMT_DF16));
    EXPECT_TRUE(ProfileSupportsQuery(profile, QUERYTYPE_EVENT));
    EXPECT_FALSE(ProfileSupportsQuery(profile, QUERYTYPE_RESOURCEMANAGER));

    EXPECT_EQ(CapsFromProfile(*MakeProfile("ps14")).PixelShaderVersion, 0xFFFF0104u);
    const Caps noShort4n = CapsFromProfile(*MakeProfile("noShort4n"));
    EXPECT_EQ(noShort4n.DeclTypes & DTCAPS_SHORT4N, 0u);
    EXPECT_NE(noShort4n.DeclTypes & DTCAPS_SHORT2N, 0u);
    const Caps small = CapsFromProfile(*MakeProfile("maxTexture1024"));
    EXPECT_EQ(small.MaxTextureWidth, 1024u);
    EXPECT_EQ(small.MaxTextureHeight, 1024u);
    const Platform::Profile golden = *MakeProfile("golden");
    EXPECT_EQ(golden.GetNumber(ProfileKey::MaxMultiSample), 0u);
    EXPECT_EQ(CapsFromProfile(golden).MaxAnisotropy, 1u);
    EXPECT_FALSE(MakeProfile("nonsense").has_value());
    const Platform::Profile noInst = *MakeProfile("noInst");
    EXPECT_EQ(CapsFromProfile(noInst).VertexShaderVersion, 0xFFFE0200u);
    EXPECT_FALSE(ProfileSupportsFormat(noInst, FMT_INST));
    // As many as the names built above: default, ps14, noShort4n, maxTexture1024, golden and
    // noInst. A profile added to the list has to raise this number.
    EXPECT_EQ(ProfileNames().size(), 6u);

    // A derived profile changes only what it sets.
    Platform::Profile custom = *MakeProfile("default");
    // The default profile was shown above to lack FMT_DF24, so the check below proves the setter's
    // effect. The pixel shader version stands for a value that was not set and must stay as it
    // was.
    SetProfileFormat(custom, FMT_DF24, true);
    custom.SetNumber(ProfileKey::MaxSimultaneousTextures, 4);
    EXPECT_TRUE(ProfileSupportsFormat(custom, FMT_DF24));
    EXPECT_EQ(CapsFromProfile(custom).MaxSimultaneousTextures, 4u);
    EXPECT_EQ(CapsFromProfile(custom).PixelShaderVersion, 0xFFFF0300u);
}

}  // namespace
