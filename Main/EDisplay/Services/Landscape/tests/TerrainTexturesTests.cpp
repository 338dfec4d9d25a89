/*
 * These tests drive a terrain texture table built from display props, with a fake reader in place
 * of real texture files. The fixture owns the ID managers and the props. A test fills in terrain
 * types, constructs the table, and then checks its records and the names passed to the reader. The
 * reader reports through two globals, one for the names and one for the engine's texture quality
 * level at each read, so load order and quality can be compared as plain lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Engine/TextureQuality.h"

namespace {

namespace Kit = Platform::Kit;

// Both lists grow by one entry per read, so the same index in each describes the same read. The
// fixture constructor empties them, which keeps one test's reads out of the next.
std::vector<std::string> g_Names;
std::vector<int> g_Levels;

Kit::Texture* RecordingReader(const char* name, const char* mask) {
    EXPECT_EQ(mask, nullptr);
    g_Names.emplace_back(name);
    g_Levels.push_back(TwRw::GetTextureQualityLevel());
    // The raster carries a size and depth but no pixel storage, which is enough for the table to
    // hold a non-null texture.
    Kit::Raster* raster = Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE | Kit::RASTER_DONTALLOCATE);
    return raster != nullptr ? Kit::Texture::Create(raster) : nullptr;
}

class TerrainTexturesTest : public Kit::Testing::KitDataTest {
protected:
    TerrainTexturesTest() {
        g_Names.clear();
        g_Levels.clear();
        // The managers are declared before m_Props, so they are destroyed after it and outlive the
        // pointers handed over here.
        m_Props.SetIDManagers(&m_Types, &m_Textures);
        // Slot 0 exists before a name is registered. The tests count on the first AddType getting
        // ID 1, and on slot 0 serving as the fallback record.
        m_Props.GetTerrainTypes().resize(1);
        hardware.UsableVideoMemory = hardware.LocalVideoMemory = 1024LL * 0x100000;
    }

    ED::CTerrainTypeProps& AddType(const char* name, int32_t priority) {
        const uint32_t id = m_Types.RegisterID(name);
        // The list is indexed by ID, so it must reach id + 1 entries. Growing it can move the
        // elements, so finish writing through a returned reference before the next AddType.
        m_Props.GetTerrainTypes().resize(id + 1);
        ED::CTerrainTypeProps& type = m_Props.GetTerrainTypes()[id];
        type.Priority = priority;
        return type;
    }
    uint32_t Tex(const char* name) { return m_Textures.RegisterID(name); }

    Tw::CIDManager m_Types;
    Tw::CIDManager m_Textures;
    ED::CTerrainProps m_Props;
    ED::SQualityHardware hardware;
};

TEST_F(TerrainTexturesTest, RecordsRanksAndDefaults) {
    ED::CTerrainTypeProps& grass = AddType("Grass", 5);
    grass.BaseTexture = Tex("Grass");
    grass.Quads = 0;
    grass.BaseBumpQuads = 0;
    grass.SeasonColorSet = 7;
    grass.Color = {10, 20, 30, 40};
    ED::CTerrainTypeProps& sand = AddType("Sand", 5);
    sand.Quads = 2;
    sand.BaseBumpQuads = 8;
    sand.BaseBumpTexture = Tex("SandBump");
    sand.TransitionsTexture = Tex("Transitions01");
    sand.ReplacementTerrainType = "Grass";
    AddType("Rock", 1);
    m_Props.GetTerrainTypes().resize(6);  // index 4 and 5 unregistered

    ED::CTerrainTextures table(m_Props, nullptr, &RecordingReader);
    // Equal priorities: the smaller index gets the key first.
    EXPECT_EQ(table.GetPriorityOrder(), (std::vector<uint32_t>{0, 3, 1, 2}));
    EXPECT_EQ(table.GetRecord(3).PriorityRank, 1u);
    EXPECT_EQ(table.GetRecord(1).PriorityRank, 2u);
    EXPECT_EQ(table.GetRecord(2).PriorityRank, 3u);
    EXPECT_EQ(table.GetRecord(4).PriorityRank, 0u);

    const ED::STerrainTextureRecord& g = table.GetRecord(1);
    EXPECT_FLOAT_EQ(g.TextureScale, 1.0f / 16.0f);
    // The expected scales fit 1 / (400 * quads): Sand's 2 quads give 1/800 and its 8 bump quads
    // give 1/3200. Grass has 0 quads and gets 1/1600, as if it had 4.
    EXPECT_FLOAT_EQ(g.BaseTextureScale, 1.0f / 1600.0f);
    EXPECT_FLOAT_EQ(g.BumpTextureScale, 1.0f / 1600.0f);
    EXPECT_EQ(g.BaseBumpTexture, table.GetBumpNoneTexture());
    EXPECT_NE(table.GetBumpNoneTexture(), 0u);
    // The test never registers "BumpNone", so building the table must have added it to the texture
    // ID manager.
    EXPECT_EQ(m_Textures.GetIDByName("BumpNone"), table.GetBumpNoneTexture());
    EXPECT_EQ(g.SeasonColorSet, 7u);
    // Alpha goes in the top byte, then red, green and blue: 40, 10, 20, 30 become 28, 0A, 14, 1E
    // in hex.
    EXPECT_EQ(g.Color, 0x280A141Eu);
    EXPECT_EQ(g.StandardTransitions, 0);

    const ED::STerrainTextureRecord& s = table.GetRecord(2);
    EXPECT_FLOAT_EQ(s.BaseTextureScale, 1.0f / 800.0f);
    EXPECT_FLOAT_EQ(s.BumpTextureScale, 1.0f / 3200.0f);
    EXPECT_EQ(s.StandardTransitions, 1);
    EXPECT_EQ(s.ReplacementTerrainType, 1u);
    EXPECT_EQ(table.GetRecord(0).Color, 0xFF000000u);  // new types are opaque black
    // An index past the end yields record 0 itself, not a copy, hence the comparison of addresses.
    EXPECT_EQ(&table.GetRecord(200), &table.GetRecord(0));
    EXPECT_EQ(table.GetTerrainTypeColor(200), table.GetRecord(0).Color);
    EXPECT_EQ(table.GetRemap(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(table.GetVersion(), 1u);
    // "Transitions01" is read at once.
    EXPECT_EQ(g_Names, (std::vector<std::string>{"Transitions01"}));
}

TEST_F(TerrainTexturesTest, TexturesLoadOnceAtTheTerrainQualityAndReloadOnRequest) {
    ED::CTerrainTypeProps& black = AddType("BlackInternalUseOnly", 0);
    black.BaseTexture = Tex("Black");
    ED::CTerrainTypeProps& grass = AddType("Grass", 3);
    grass.BaseTexture = Tex("Grass");
    grass.BaseBumpTexture = Tex("GrassBump");
    grass.TransitionsTexture = Tex("GrassTrans");

    ED::CRenderQualityOptions options(hardware, nullptr);
    options.SetUserOption(ED::QualityTerrainQuality, 2);
    // The engine level is set to 1 on purpose, different from the 0 that terrain quality 2 leads
    // to, so the checks below can tell the two apart.
    TwRw::SetTextureQualityLevel(1);
    ED::CTerrainTextures table(m_Props, &options, &RecordingReader);
    // The black type's base texture and the bump stand-in; no "Transitions01".
    EXPECT_EQ(g_Names, (std::vector<std::string>{"Black", "BumpNone"}));
    g_Names.clear();
    g_Levels.clear();

    table.EnsureTextures(2);
    // The repeated call must read nothing, and neither must type 0 or the out-of-range index 99.
    table.EnsureTextures(2);
    table.EnsureTextures(0);
    table.EnsureTextures(99);
    EXPECT_EQ(g_Names, (std::vector<std::string>{"Grass", "GrassBump", "GrassTrans"}));
    EXPECT_EQ(g_Levels, (std::vector<int>{0, 0, 0}));
    // The reads ran at level 0, yet the engine is back at 1, so the table has to restore the level
    // it found.
    EXPECT_EQ(TwRw::GetTextureQualityLevel(), 1);
    EXPECT_NE(table.GetTexture(grass.BaseTexture), nullptr);
    EXPECT_EQ(table.GetTexture(9999), nullptr);

    // A change of the option raises the version once and keeps what is loaded.
    const uint32_t version = table.GetVersion();
    options.SetUserOption(ED::QualityTerrainQuality, 1);
    EXPECT_EQ(table.GetVersion(), version + 1);
    // Firing the signal without a changed value must leave the version alone, so the table has to
    // compare the quality and not count signals.
    Tw::InvokeSlots0(options.m_Changed);
    EXPECT_EQ(table.GetVersion(), version + 1);
    EXPECT_EQ(g_Names.size(), 3u);

    g_Names.clear();
    g_Levels.clear();
    table.ReloadAll();
    // The five are Black, BumpNone, Grass, GrassBump and GrassTrans. They are now read at level 1,
    // which matches terrain quality 1.
    EXPECT_EQ(g_Names.size(), 5u);  // every loaded slot once
    EXPECT_EQ(table.GetVersion(), version + 2);
    for (int level : g_Levels) EXPECT_EQ(level, 1);
    // The quality level is engine-wide and outlasts this test, so it is not left at 1 for later
    // ones.
    TwRw::SetTextureQualityLevel(0);
}

}  // namespace
