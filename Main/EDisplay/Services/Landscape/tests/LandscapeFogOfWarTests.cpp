/*
 * Checks the fog-of-war texture texel by texel for windows of regions, 32 squares to a region, and
 * then its transform, its behaviour on device loss and its binding to an effect. Two fakes supply
 * the input: bit planes of visible and seen squares, and territories made of packed square runs.
 * The tests fill them, call UpdateWindow and read the raster back through the device. Texel
 * positions are relative to the window, so a map square has the window's first square subtracted
 * before it is looked up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

// An exploration handler over two bit planes of a square map.
class CExplorationFake final : public ED::IExplorationHandler {
public:
    // Rows are padded to whole bytes: 301 squares take 38 bytes. m_Seen copies its size from
    // m_Visible and so has to be declared after it.
    explicit CExplorationFake(int32_t squares)
        : m_Size(squares), m_Visible(size_t(squares) * ((squares + 7) / 8)), m_Seen(m_Visible.size()) {}
    // The lowest bit is the leftmost square: x = 33 is bit 1 of byte 4 in its row.
    void Set(std::vector<uint8_t>& plane, int32_t x, int32_t y) {
        plane[size_t(y) * GetPlaneRowBytes() + x / 8] |= uint8_t(1u << (x % 8));
    }
    void SetVisible(int32_t x, int32_t y) { Set(m_Visible, x, y); }
    void SetSeen(int32_t x, int32_t y) { Set(m_Seen, x, y); }

    const uint8_t* GetVisibleNow() const override { return m_Visible.data(); }
    const uint8_t* GetSeen() const override { return m_Seen.data(); }
    int32_t GetPlaneWidth() const override { return m_Size; }
    int32_t GetPlaneHeight() const override { return m_Size; }
    // Territories without an entry count as unknown, 0.
    float GetTerritoryKnowledge(uint32_t id) const override {
        const auto it = Knowledge.find(id);
        return it != Knowledge.end() ? it->second : 0.0f;
    }
    const void* GetFogData() const override { return FogData; }

    std::map<uint32_t, float> Knowledge;
    // Not null by default, so a test that needs missing fog data has to clear it itself.
    const void* FogData = this;

private:
    int32_t m_Size;
    std::vector<uint8_t> m_Visible, m_Seen;
};

class CTerritoriesFake final : public ED::ITerritorySquareRuns {
public:
    // The rectangle includes its maximum squares. A run packs x from bit 20, y from bit 10 and the
    // length in the low 10 bits.
    struct STerritory {
        int32_t MinX, MinY, MaxX, MaxY;
        std::vector<uint32_t> Runs;
    };
    // 256 ends the walk over the territories, so the IDs used in the tests stay below it.
    uint32_t GetFirstTerritoryID() const override { return Territories.empty() ? 256 : Territories.begin()->first; }
    uint32_t GetNextTerritoryID(uint32_t id) const override {
        // upper_bound finds the next higher ID even when the given one is not in the map.
        const auto it = Territories.upper_bound(id);
        return it == Territories.end() ? 256 : it->first;
    }
    bool GetBoundingRect(uint32_t id, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const override {
        const auto it = Territories.find(id);
        if (it == Territories.end()) return false;
        minX = it->second.MinX, minY = it->second.MinY, maxX = it->second.MaxX, maxY = it->second.MaxY;
        return true;
    }
    // at throws for an unknown ID, so a request outside the walk fails the test instead of reading
    // an empty list.
    const std::vector<uint32_t>& GetSquareRuns(uint32_t id) const override { return Territories.at(id).Runs; }
    std::map<uint32_t, STerritory> Territories;
};

class LandscapeFogOfWarTest : public Kit::Testing::KitDeviceTest {
protected:
    // Reads level 0 from the device's own copy, so what is checked is what was really uploaded.
    std::span<const uint8_t> Texels(Kit::Raster* raster) {
        Platform::ComPtr<Gfx::ITexture> texture;
        raster->GetD3DTexture()->QueryInterface(Gfx::IID_ITexture,
                                                reinterpret_cast<void**>(texture.ReleaseAndGetAddressOf()));
        return Device()->Texels(texture.Get(), 0);
    }
    uint8_t At(ED::CLandscapeFogOfWar& fog, int32_t x, int32_t y) {
        Kit::Raster* raster = fog.GetFogTexture(fog.GetSizeIndex());
        // Rows are a stride apart, which may be more than the window's width.
        return Texels(raster)[size_t(y) * raster->GetStride() + x];
    }
    ED::SLandscapeFogOfWarParams Params(int32_t never, int32_t seen) {
        ED::SLandscapeFogOfWarParams params;
        params.NeverSeenLuminance = never;
        params.SeenLuminance = seen;
        return params;
    }
};

TEST_F(LandscapeFogOfWarTest, SquaresTakeTheLuminanceOfWhatThePlayerKnows) {
    struct Case {
        int32_t never, seen;
        uint8_t expectNever, expectSeen;
    };
    // The second case has a seen luminance below the never-seen one and expects 120 for both: a
    // seen square must not be darker than an unseen one.
    for (const Case& c : {Case{40, 120, 40, 120}, Case{120, 40, 120, 120}}) {
        ED::CLandscapeFogOfWar fog(Params(c.never, c.seen));
        CExplorationFake exploration(256);
        // Square (33, 2) is both visible and seen and (71, 40) visible without being seen; both
        // must give 255, so visibility decides before the seen plane is asked.
        exploration.SetVisible(33, 2);
        exploration.SetSeen(33, 2);
        exploration.SetSeen(34, 2);
        exploration.SetSeen(70, 40);
        exploration.SetVisible(71, 40);
        fog.UpdateWindow(1, 0, 2, 2, &exploration, nullptr);  // squares 32 .. 95, 0 .. 63
        EXPECT_EQ(At(fog, 1, 2), 255);
        EXPECT_EQ(At(fog, 2, 2), c.expectSeen);
        EXPECT_EQ(At(fog, 3, 2), c.expectNever);
        EXPECT_EQ(At(fog, 70 - 32, 40), c.expectSeen);
        EXPECT_EQ(At(fog, 71 - 32, 40), 255);
        EXPECT_EQ(At(fog, 0, 0), c.expectNever);
    }
}

TEST_F(LandscapeFogOfWarTest, TerritoriesRaiseTheirSquaresAndTerritoryZeroStaysBlack) {
    ED::CLandscapeFogOfWar fog(Params(40, 120));
    CExplorationFake exploration(512);
    CTerritoriesFake territories;
    // 0.5 x 255 is 127.5, and the expected 127 shows that the fraction is dropped. The other two
    // values test a knowledge that is no number and one above 1.
    exploration.Knowledge[3] = 0.5f;
    exploration.Knowledge[5] = std::numeric_limits<float>::quiet_NaN();
    exploration.Knowledge[6] = 7.0f;
    // Window: regions (2, 1) .. (3, 2): squares 64 .. 127, 32 .. 95.
    // Territory 3: a run across the left edge, one across the right edge
    // and one beyond the window's rows.
    territories.Territories[3] = {10, 40, 200, 100,
                                  {ED::PackSquareRun(10, 40, 60), ED::PackSquareRun(120, 41, 80),
                                   ED::PackSquareRun(64, 100, 10)}};
    territories.Territories[5] = {64, 50, 70, 50, {ED::PackSquareRun(64, 50, 4)}};
    territories.Territories[6] = {64, 51, 70, 51, {ED::PackSquareRun(64, 51, 4)}};
    // The length field holds at most 1023, so 600 passes the mask unchanged and the run spans the
    // window's full width.
    territories.Territories[0] = {0, 60, 511, 60, {ED::PackSquareRun(0, 60, 600 & 0x3FF)}};
    // The visible squares lie inside territories on purpose: (66, 60) must stay black under
    // territory 0, while (125, 41) must rise above territory 3's 127.
    exploration.SetVisible(66, 60);
    exploration.SetSeen(66, 41);
    exploration.SetVisible(125, 41);
    fog.UpdateWindow(2, 1, 2, 2, &exploration, &territories);

    auto at = [&](int32_t x, int32_t y) { return At(fog, x - 64, y - 32); };
    EXPECT_EQ(at(64, 40), 127);   // clipped at the window's left edge
    EXPECT_EQ(at(69, 40), 127);
    EXPECT_EQ(at(70, 40), 40);    // the run ended at 69
    EXPECT_EQ(at(66, 41), 120);   // seen, outside the territory
    EXPECT_EQ(at(119, 41), 40);
    EXPECT_EQ(at(120, 41), 127);
    EXPECT_EQ(at(125, 41), 255);
    EXPECT_EQ(at(127, 41), 127);  // clipped at the right edge
    // Knowledge 0 adds nothing, so the never-seen luminance of 40 remains as the larger value.
    EXPECT_EQ(at(64, 50), 40);    // not a number: 0
    EXPECT_EQ(at(64, 51), 255);   // clamped to 1
    EXPECT_EQ(at(66, 60), 0);     // territory 0 even where visible
    EXPECT_EQ(at(127, 60), 0);
    // Texels right of the window up to the pitch are 0.
    Kit::Raster* raster = fog.GetFogTexture(0);
    // The next two reads are in the padding only if the stride exceeds the 64 texels of the
    // window; otherwise they would hit the following row.
    ASSERT_GT(raster->GetStride(), 64);
    EXPECT_EQ(Texels(raster)[size_t(5) * raster->GetStride() + 64], 0);
    EXPECT_EQ(Texels(raster)[size_t(5) * raster->GetStride() + raster->GetStride() - 1], 0);
}

// The texture against the plain rule square by square: territories in
// their order (a later run overwrites), the larger of that and the square's
// luminance, territory 0 black, 0 beyond the window's width; on random
// planes of a map whose width is no multiple of 8, territories overlapping
// each other and crossing the window's edges.
TEST_F(LandscapeFogOfWarTest, TheTextureFollowsThePlainRuleOnARandomLayout) {
    constexpr int32_t kMap = 301;
    ED::CLandscapeFogOfWar fog(Params(40, 120));
    CExplorationFake exploration(kMap);
    CTerritoriesFake territories;
    // A fixed seed makes the layout the same on each run, so a failure can be repeated.
    uint32_t seed = 17;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return (seed >> 8) % n;
    };
    for (int32_t y = 0; y < kMap; ++y) {
        for (int32_t x = 0; x < kMap; ++x) {
            // The two planes are drawn independently, which yields squares that are visible
            // without being seen as well as the usual mixes.
            if (next(3) == 0) exploration.SetVisible(x, y);
            if (next(2) == 0) exploration.SetSeen(x, y);
        }
    }
    for (uint32_t id = 0; id < 12; ++id) {
        // The rectangle starts inverted, minimum 1023 and maximum 0, so the first run sets all
        // four sides.
        CTerritoriesFake::STerritory t{1023, 1023, 0, 0, {}};
        for (int run = 0; run < 30; ++run) {
            // Runs may leave the map: x reaches 339 and the length 120, so a run can end at square
            // 458 of a map 301 wide.
            const uint32_t x = next(340), y = next(330), length = 1 + next(120);
            t.Runs.push_back(ED::PackSquareRun(x, y, length));
            t.MinX = std::min<int32_t>(t.MinX, x), t.MinY = std::min<int32_t>(t.MinY, y);
            t.MaxX = std::max<int32_t>(t.MaxX, x + length - 1), t.MaxY = std::max<int32_t>(t.MaxY, y);
        }
        territories.Territories[id] = t;
        // Gives 0, 0.25, 0.5, 0.75 or 1, both ends included.
        exploration.Knowledge[id] = static_cast<float>(next(5)) / 4.0f;
    }
    struct Window {
        int32_t column, row, columns, rows;
    };
    // One fog object takes the windows in turn, so texels left over from an earlier window would
    // show up. The first covers squares 32 to 319 and thus passes the map's edge at 301.
    for (const Window& win : {Window{1, 1, 9, 9}, Window{0, 2, 3, 4}, Window{6, 7, 4, 3}}) {
        fog.UpdateWindow(win.column, win.row, win.columns, win.rows, &exploration, &territories);
        const int32_t x0 = 32 * win.column, y0 = 32 * win.row, w = 32 * win.columns, h = 32 * win.rows;
        std::vector<uint8_t> expect(size_t(w) * h, 0);
        // Squares beyond the map are neither visible nor seen and so get the never-seen 40.
        auto bit = [&](const uint8_t* plane, int32_t x, int32_t y) {
            return x < kMap && y < kMap && ((plane[size_t(y) * exploration.GetPlaneRowBytes() + x / 8] >> (x % 8)) & 1);
        };
        auto paint = [&](uint32_t id, uint8_t value) {
            for (uint32_t run : territories.Territories[id].Runs) {
                // Unpacks a run by hand, so the expectation also checks the layout PackSquareRun
                // writes.
                const int32_t rx = int32_t(run >> 20), ry = int32_t((run >> 10) & 0x3FF), n = int32_t(run & 0x3FF);
                for (int32_t x = rx; x < rx + n; ++x)
                    if (x >= x0 && x < x0 + w && ry >= y0 && ry < y0 + h) expect[size_t(ry - y0) * w + (x - x0)] = value;
            }
        };
        // The map iterates in ascending ID order, the order in which a later territory overwrites
        // an earlier one.
        for (const auto& [id, t] : territories.Territories) paint(id, ED::KnowledgeByte(exploration.Knowledge[id]));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t rule = bit(exploration.GetVisibleNow(), x0 + x, y0 + y) ? 255
                                     : bit(exploration.GetSeen(), x0 + x, y0 + y)     ? 120
                                                                                      : 40;
                // Taking the larger value lets knowledge brighten a square but not darken one the
                // player sees.
                expect[size_t(y) * w + x] = std::max(expect[size_t(y) * w + x], rule);
            }
        }
        // Territory 0 is painted again after the maximum; otherwise visible or seen squares inside
        // it would keep their luminance instead of being black.
        paint(0, 0);
        Kit::Raster* raster = fog.GetFogTexture(fog.GetSizeIndex());
        const std::span<const uint8_t> texels = Texels(raster);
        const int32_t pitch = raster->GetStride();
        int mismatches = 0;
        for (int32_t y = 0; y < h; ++y) {
            // Runs to the pitch rather than the window's width, so the padding is compared with 0
            // as well.
            for (int32_t x = 0; x < pitch; ++x) {
                const uint8_t want = x < w ? expect[size_t(y) * w + x] : 0;
                // The comparison is evaluated first, so the counter grows for wrong texels only;
                // after five messages the rest are counted silently.
                if (texels[size_t(y) * pitch + x] != want && ++mismatches <= 5)
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") of window (" << win.column << ", " << win.row
                                  << "): " << int(texels[size_t(y) * pitch + x]) << ", expected " << int(want);
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(LandscapeFogOfWarTest, TheWindowChoosesTheTextureAndTheTransform) {
    ED::CLandscapeFogOfWar fog(Params(40, 120));
    CExplorationFake exploration(1024);
    // Eight regions are 256 squares and fit the smaller texture; nine are 288 and need the one
    // with 512 texels.
    fog.UpdateWindow(0, 0, 8, 8, &exploration, nullptr);
    EXPECT_EQ(fog.GetSizeIndex(), 0);
    fog.UpdateWindow(3, 2, 9, 2, &exploration, nullptr);
    EXPECT_EQ(fog.GetSizeIndex(), 1);
    const Gfx::Matrix& m = fog.GetTextureTransform();
    // 512 texels of 100 world units each make 51200. The offsets are the window's first region in
    // world units: 3 x 32 x 100 = 9600 and 2 x 32 x 100 = 6400.
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f / 51200);
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f / 51200);
    EXPECT_FLOAT_EQ(m.m[3][0], -9600.0f / 51200);
    EXPECT_FLOAT_EQ(m.m[3][1], -6400.0f / 51200);
    // World (9600 + 100 x 12.5, 6400) falls on texel 12.5 of the row.
    EXPECT_FLOAT_EQ((9600.0f + 1250.0f) * m.m[0][0] + m.m[3][0], 12.5f / 512);
    EXPECT_EQ(m.m[2][2], 0.0f);
    EXPECT_EQ(m.m[3][3], 0.0f);

    // Capped at 16 x 16 regions: all 512 rows and columns written.
    exploration.SetVisible(511, 511);
    fog.UpdateWindow(0, 0, 20, 30, &exploration, nullptr);
    EXPECT_EQ(fog.GetSizeIndex(), 1);
    EXPECT_EQ(At(fog, 511, 511), 255);
    EXPECT_EQ(At(fog, 510, 511), 40);

    // Nothing to do for an empty window.
    fog.UpdateWindow(0, 0, 0, 3, &exploration, nullptr);
    // The index of the previous update is still there, so an empty window leaves the state as it
    // was.
    EXPECT_EQ(fog.GetSizeIndex(), 1);
}

TEST_F(LandscapeFogOfWarTest, BeginNeedsTheFogDataAndTheTexture) {
    ED::CLandscapeFogOfWar fog(Params(40, 120));
    EXPECT_FALSE(fog.Begin());  // no update yet
    CExplorationFake exploration(64);
    // Removes the fog data while the texture gets made, to test the two conditions of Begin apart
    // from each other.
    exploration.FogData = nullptr;
    fog.UpdateWindow(0, 0, 1, 1, &exploration, nullptr);
    EXPECT_FALSE(fog.Begin());
    EXPECT_EQ(fog.GetFogData(), nullptr);
    exploration.FogData = &exploration;
    fog.UpdateWindow(0, 0, 1, 1, &exploration, nullptr);
    EXPECT_EQ(fog.GetFogData(), &exploration);
    EXPECT_FALSE(fog.Begin());  // no effect manager
    // Makes sure a texture exists before the loss, so the null after OnDeviceLost means that it
    // was released.
    ASSERT_NE(fog.GetWhiteTexture(), nullptr);
    fog.OnDeviceLost();
    EXPECT_EQ(fog.GetCurrentTexture(), nullptr);
    EXPECT_FALSE(fog.Begin());
    fog.OnDeviceRestored();
    // Restoring brings the texture back without another UpdateWindow.
    EXPECT_NE(fog.GetCurrentTexture(), nullptr);
}

}  // namespace

#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

// With the data's fog-of-war effect: Begin binds the fog texture and its
// transform; render flag 6 puts the white texture in its place.
class LandscapeFogOfWarEffectTest : public TwRwTest::CEffectsTest {
protected:
    // The base set-up runs first because the files are added to the folder the fixture inherits.
    // The effect is stored under the plain and the ps13 folder name, so either lookup finds it.
    void SetUp() override {
        CEffectsTest::SetUp();
        const char* file = "landscapeterrainfogofwar.fx";
        Add("LandscapeTerrainFogOfWar.fx", TwRwTest::ReadSourceFile(std::string("Data/base/shr/graphics/effects/") + file));
        m_Folder->files[std::string(TwRw::kEffectFolderPS13) + "LandscapeTerrainFogOfWar.fx"] =
            TwRwTest::ReadSourceFile(std::string("Data/base/shr/graphics/effects/ps13/") + file);
        ASSERT_NE(Create(), nullptr);
        ASSERT_NE(Load("LandscapeTerrainFogOfWar"), nullptr);
    }
    // The local pointer gives up its reference on return, so the result serves for comparing
    // addresses and not for holding the texture.
    Gfx::IBaseTexture* Bound(TwRw::CEffect* effect) {
        Platform::ComPtr<Gfx::IBaseTexture> texture;
        effect->GetD3DXEffect()->GetTexture(effect->m_Handles[TwRw::EffectHandle_TexFogOfWar],
                                            texture.ReleaseAndGetAddressOf());
        return texture.Get();
    }
    bool m_Off = false;
};

TEST_F(LandscapeFogOfWarEffectTest, BeginBindsTheFogTextureOrWhiteWhileTheFlagIsSet) {
    ED::SLandscapeFogOfWarParams params;
    params.Effects = m_Effects;
    // The callback reads m_Off through this when it is called, so the switch made later in the
    // test takes effect without a new fog object.
    params.FogOfWarOff = [this] { return m_Off; };
    params.WorldWidth = 6400.0f;
    ED::CLandscapeFogOfWar fog(params);
    TwRw::CEffect* effect = Load("LandscapeTerrainFogOfWar");
    // Fails early if the loaded effect does not declare that it uses the fog of war, as the
    // bindings below would then mean nothing.
    ASSERT_NE(effect->m_Flags & TwRw::EffectFlag_UsesFogOfWar, 0u);
    CExplorationFake exploration(64);
    // Two regions are 64 squares, just the size of the map and of the 6400 units of world width.
    fog.UpdateWindow(0, 0, 2, 2, &exploration, nullptr);
    Kit::Raster* camera = Kit::Raster::Create(16, 16, 32, Kit::RASTER_CAMERATEXTURE);
    ASSERT_TRUE(fog.Begin());
    EXPECT_EQ(Bound(effect), fog.GetFogTexture(0)->GetD3DTexture());
    Gfx::Matrix m{};
    effect->GetD3DXEffect()->GetMatrix(effect->m_Handles[TwRw::EffectHandle_FogOfWarTextureTransform], &m);
    // The smaller texture has 256 texels of 100 units each, so the scale is 1 / 25600.
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f / 25600);
    fog.End();
    m_Off = true;
    // Binds directly, without a second Begin, so the white texture found next can only come from
    // this call reading the flag.
    fog.BindFogTexture(effect);
    EXPECT_EQ(Bound(effect), fog.GetWhiteTexture()->GetD3DTexture());
    Kit::Raster::Destroy(camera);
}

}  // namespace
