// The display_clutter golden: the sample map's clutter from the strategy
// camera, close over the grass at the east edge of the wood west of the
// river.  The same frame without the clutter
// pass is the probes' reference: where the display keeps items in view the
// two pictures differ, on the ground far from every item they agree (a
// mirrored picture moves that ground), and the picture is neither black
// nor one colour.
// The meadow once the weather has settled, as the editor's view runs it: in
// a January that snows the snow covers the clutter a few seconds after the
// first frame; the season the editor's script shows from its start (spring,
// dry) keeps it, and winter chosen covers it again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Clutter/ClutterRegions.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/IWeather.h"
#include "EDisplay/Services/Environment/WeatherOverride.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Script/Lua/LuaState.h"
#include "View/MapView.h"
#include "View/tests/PictureProbes.h"

namespace {

constexpr uint32_t kClutterPictureSize = 256;

struct SClutterSpot {
    float Sx = 0, Sy = 0;
};

// Pixels within a 5 x 5 box that differ from the reference by more than 12
// in a channel.
int ClutterDiffering(const MapView::SPicture& picture, const MapView::SPicture& reference, const SClutterSpot& spot) {
    int count = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const auto x = static_cast<uint32_t>(std::clamp(spot.Sx + float(dx), 0.0f, float(picture.Width - 1)));
            const auto y = static_cast<uint32_t>(std::clamp(spot.Sy + float(dy), 0.0f, float(picture.Height - 1)));
            const size_t at = (size_t(y) * picture.Width + x) * 4;
            bool differs = false;
            for (int c = 0; c < 3; ++c) differs |= std::abs(int(picture.Rgba[at + c]) - int(reference.Rgba[at + c])) > 12;
            count += differs ? 1 : 0;
        }
    }
    return count;
}

// The picture against the one without clutter: at the blades' spots it
// differs, at ground spots far from every item it does not.
std::vector<std::string> ClutterProbeFailures(const MapView::SPicture& picture, const MapView::SPicture& bare,
                                              const std::vector<SClutterSpot>& blades,
                                              const std::vector<SClutterSpot>& empty) {
    std::vector<std::string> failed;
    const auto shown = std::count_if(blades.begin(), blades.end(),
                                     [&](const SClutterSpot& s) { return ClutterDiffering(picture, bare, s) >= 2; });
    if (blades.size() < 20 || size_t(shown) * 10 < blades.size() * 3)
        failed.emplace_back("the blades (" + std::to_string(shown) + " of " + std::to_string(blades.size()) + ")");
    const auto clear = std::count_if(empty.begin(), empty.end(),
                                     [&](const SClutterSpot& s) { return ClutterDiffering(picture, bare, s) == 0; });
    if (empty.size() < 12 || size_t(clear) * 10 < empty.size() * 9)
        failed.emplace_back("the ground without clutter (" + std::to_string(clear) + " of " + std::to_string(empty.size()) + ")");
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.Rgba.size(); i += 4)
        colours.insert(picture.Rgba[i] | picture.Rgba[i + 1] << 8 | picture.Rgba[i + 2] << 16);
    if (colours.size() <= 64) failed.emplace_back("more than one colour");
    return failed;
}

TEST(MapViewClutter, TheSampleMapsMeadowShowsItsClutter) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kClutterPictureSize, error)) << error.File << ": " << error.Reason;

    // The map holds clutter.
    EGL::IClutterRegionArray* array = session.GetLogic()->GetClutterRegionArray();
    ASSERT_NE(array, nullptr);
    EGL::CClutterRegionArray* regions = array->GetRegions();
    ASSERT_NE(regions, nullptr);
    size_t items = 0;
    for (uint32_t i = 0; i < regions->GetRegionCount(); ++i) {
        for (const auto& [type, list] : regions->GetRegion(i)->GetInfoMap()) items += list.size();
    }
    ASSERT_GT(items, 5000u) << "the sample map has no clutter";

    // Looking north over the east edge of the wood west of the river: grass
    // on the meadow by the wood, bare sand and the river on the right.
    MapView::SStrategyView view;
    view.LookAtX = 11000.0f;
    view.LookAtY = 16000.0f;
    view.Zoom = 0.1f;
    view.Rotation = 0.0f;
    session.PlaceStrategyCamera(view);
    MapView::SPicture picture, bare;
    ASSERT_TRUE(session.Frame(picture, error)) << error.Reason;
    // The blades the display keeps, a few hundred of them, where they show,
    // and where every item shows.
    std::vector<SClutterSpot> blades, all;
    const auto project = [&](Platform::Kit::Camera&) {
        ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
        const auto* clutter = logic != nullptr ? dynamic_cast<const ED::CClutterRegions*>(logic->ClutterRegions.get()) : nullptr;
        ASSERT_NE(clutter, nullptr);
        for (uint32_t column = 0; column < ED::kClutterRegionGrid; ++column) {
            for (uint32_t row = 0; row < ED::kClutterRegionGrid; ++row) {
                const ED::CClutterRegion* region = clutter->FindRegion(column, row);
                if (region == nullptr) continue;
                for (const auto& block : region->GetBlocks()) {
                    for (const auto& [type, items] : block->Items) {
                        for (size_t i = 0; i < items.size(); ++i) {
                            SClutterSpot spot;
                            if (!ECam::GetCameraManager()->WorldToScreen(items[i].X, items[i].Y, items[i].Z + 35.0f,
                                                                         spot.Sx, spot.Sy))
                                continue;
                            all.push_back(spot);
                            if (i % 7 == 0 && blades.size() < 400 && spot.Sx >= 3 && spot.Sy >= 3 &&
                                spot.Sx < kClutterPictureSize - 3 && spot.Sy < kClutterPictureSize - 3) {
                                blades.push_back(spot);
                            }
                        }
                    }
                }
            }
        }
    };
    ASSERT_TRUE(session.Frame(picture, error, project)) << error.Reason;
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ASSERT_TRUE(base != nullptr && base->RenderSettings != nullptr);
    base->RenderSettings->SetFlag(ED::RenderFlagClutter, true);
    ASSERT_TRUE(session.Frame(bare, error)) << error.Reason;
    base->RenderSettings->SetFlag(ED::RenderFlagClutter, false);
    // Spots of a grid over the picture that no item comes near.
    std::vector<SClutterSpot> empty;
    for (float y = 8.0f; y < kClutterPictureSize - 8; y += 8.0f) {
        for (float x = 8.0f; x < kClutterPictureSize - 8; x += 8.0f) {
            const bool near = std::any_of(all.begin(), all.end(), [&](const SClutterSpot& s) {
                return std::abs(s.Sx - x) < 24.0f && std::abs(s.Sy - y) < 32.0f;
            });
            if (!near) empty.push_back({x, y});
        }
    }

    EXPECT_EQ(ClutterProbeFailures(picture, bare, blades, empty), std::vector<std::string>{});
    EXPECT_FALSE(ClutterProbeFailures(bare, bare, blades, empty).empty());
    MapView::SPicture mirrored = picture, black = picture, flat = picture;
    for (uint32_t y = 0; y < picture.Height; ++y) {
        for (uint32_t x = 0; x < picture.Width; ++x) {
            const size_t to = (size_t(y) * picture.Width + x) * 4;
            const size_t from = (size_t(y) * picture.Width + (picture.Width - 1 - x)) * 4;
            for (int c = 0; c < 4; ++c) {
                mirrored.Rgba[to + c] = picture.Rgba[from + c];
                black.Rgba[to + c] = c == 3 ? 255 : 0;
                flat.Rgba[to + c] = c == 3 ? 255 : picture.Rgba[c];
            }
        }
    }
    EXPECT_FALSE(ClutterProbeFailures(mirrored, bare, blades, empty).empty());
    EXPECT_FALSE(ClutterProbeFailures(black, bare, blades, empty).empty());
    EXPECT_FALSE(ClutterProbeFailures(flat, bare, blades, empty).empty());

    Platform::Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "display_clutter", MapViewTest::PictureImage(picture));
}

// The pixels of the frame that the clutter pass changes, the session's
// clock moved on by the seconds: the frame drawn with and without it, the
// weather run on as the editor's view runs it (a session's frames keep the
// weather as it was).
size_t ClutterPixels(MapView::CMapSession& session, float& time, float seconds) {
    MapView::SPicture with, without;
    MapView::SError error;
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    session.Advance(seconds);
    time += seconds;
    ED::GetDisplay()->Update(0, time, time, true);
    if (!session.Frame(with, error)) return 0;
    base->RenderSettings->SetFlag(ED::RenderFlagClutter, true);
    const bool drawn = session.Frame(without, error);
    base->RenderSettings->SetFlag(ED::RenderFlagClutter, false);
    if (!drawn || with.Rgba.size() != without.Rgba.size()) return 0;
    size_t changed = 0;
    for (size_t at = 0; at + 3 < with.Rgba.size(); at += 4) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(with.Rgba[at + c]) - int(without.Rgba[at + c])) > 12) {
                ++changed;
                break;
            }
        }
    }
    return changed;
}

TEST(MapViewClutter, TheMeadowKeepsItsClutterInTheEditorsSeasonWhenTheWeatherHasSettled) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapView::CMapSession session;
    MapView::SError error;
    ASSERT_TRUE(session.Open(TW_SAMPLE_MAP, kClutterPictureSize, error)) << error.File << ": " << error.Reason;
    MapView::SStrategyView view;
    view.LookAtX = 11000.0f;
    view.LookAtY = 16000.0f;
    view.Zoom = 0.1f;
    session.PlaceStrategyCamera(view);
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    ASSERT_TRUE(logic != nullptr && logic->Weather != nullptr && ED::GetGlobalsBase()->RenderSettings != nullptr);

    // The map's January snows (the month's precipitation is drawn at random:
    // the editor's sample map drew snow).  At the first frame the clutter
    // shows; a minute on, the snow lies over it.
    EGL::CSeasonsHandler* seasons = session.GetLogic()->GetSeasonsHandler();
    ASSERT_NE(seasons, nullptr);
    seasons->PrecipitationState = 2;
    seasons->LastSnowStartTurn = 0;
    float time = 0.0f;
    EXPECT_GT(ClutterPixels(session, time, 0.0f), 1000u);
    EXPECT_EQ(ClutterPixels(session, time, 60.0f), 0u);
    EXPECT_FLOAT_EQ(logic->Weather->GetSnowStrength(), 1.0f);

    // The editor's script, run as the editor starts: the view shows spring,
    // dry, and after the season's blend and the snow's thaw the clutter
    // shows again.
    std::ifstream file(std::string(TW_SAMPLE_MAP) + "/../../script/mapeditor/mapeditor.lua", std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(script.empty());
    EScr::CLuaState* lua = EScr::CreateLuaState(nullptr, 0);
    ASSERT_NE(lua, nullptr);
    ED::RegisterDisplayScriptTable(lua);
    EXPECT_TRUE(lua->RunString(script.c_str()));
    EXPECT_TRUE(lua->RunString("GameCallback_MapEditorInit()"));
    const size_t spring = ClutterPixels(session, time, 60.0f);
    EXPECT_EQ(logic->Weather->GetSnowStrength(), 0.0f);
    EXPECT_EQ(logic->Weather->GetSeasonState().Next, ED::kSeasonSpring);
    EXPECT_GT(spring, 1000u);
    // Winter chosen brings the snow back over it.
    EXPECT_TRUE(lua->RunString("InitWinter()"));
    EXPECT_EQ(ClutterPixels(session, time, 60.0f), 0u);
    ED::SetDisplayScriptState(nullptr);
    EScr::CloseLuaState(lua);
    ED::ResetWeatherOverride();
}

}  // namespace
