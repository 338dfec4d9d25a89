/*
 * Makes a small scratch map with three patches of land and cuts each one out into a map template
 * file. MakeSampleTemplates replaces the map in the logic it is given, shapes hills, forest and
 * dunes in separate corners, rebuilds the landscape and then copies the patches through the
 * editor's copy buffer. Heights are set by square and terrain types by cell of 4 x 4 squares, so
 * each patch appears in both units. A missing type, a failed entity or an empty copy throws.
 */
#include "SampleTemplates.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace SampleMap {
namespace {

// The map the templates are cut from: 64 x 64 squares, three pieces of
// 32 x 32 (hills, forest) and 16 x 16 (dunes) side by side.
constexpr int32_t kTemplateNodes = 65;

// Never returns 0: a missing manager and an unknown name both throw. The last argument only words
// the message.
uint32_t TemplateID(uint32_t key, const char* name, const char* what) {
    const Tw::CIDManager* ids = Tw::GetIDManagerByKey(key);
    const uint32_t id = ids != nullptr ? ids->GetIDByName(name) : 0;
    if (id == 0) Tw::ThrowFormattedError("Sample templates: the type data has no %s %s", what, name);
    return id;
}

uint32_t TemplateTerrain(const char* name) { return TemplateID(0x171575E4u, name, "terrain type"); }

void PlaceTemplateEntity(EGL::CGameLogic& logic, const char* type, float x, float y, float degrees) {
    EGL::CEntityCreator creator;
    creator.EntityType = TemplateID(0x68D5322Du, type, "entity type");
    creator.Position = EGL::C2DVector(x, y);
    // Callers give degrees, the creator takes radians: 40 becomes about 0.698.
    creator.Orientation = degrees * 3.14159265f / 180.0f;
    if (logic.CreateEntity(creator, true) == 0) {
        Tw::ThrowFormattedError("Sample templates: an entity of type %s could not be made", type);
    }
}

// The range is in cells with the end left out: 8 to 16 covers cells 8 to 15, squares 32 to 63.
void SaveTemplate(int32_t startX, int32_t startY, int32_t endX, int32_t endY, const std::string& path) {
    CCopyBuffer buffer;
    buffer.Copy(startX, startY, endX, endY);
    if (!buffer.HoldsData()) Tw::ThrowFormattedError("Sample templates: %s holds nothing", path.c_str());
    buffer.Save(path);
}

}  // namespace

void MakeSampleTemplates(EGL::CGameLogic& logic, const std::string& folder) {
    logic.CreateNewMap(EGL::SNewMapSize{kTemplateNodes, kTemplateNodes});
    EGL::CLandscape& landscape = logic.GetMapLandscape()->Get();
    EGL::CTerrainHiRes& terrain = *landscape.GetTerrainHiRes();
    EGL::CTerrainLowRes& cells = *landscape.GetTerrainLowRes();

    // Hills (squares 0 to 31 of both axes): two gentle rises over grass and
    // meadow, which repeat without a seam.
    const double pi = 3.14159265358979;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            // One full sine wave in 32 squares each way, so square 32 would equal square 0. The
            // sum runs from -2 to 2 and the heights from 1760 at (24, 24) to 2240 at (8, 8).
            const double wave = std::sin(2.0 * pi * x / 32.0) + std::sin(2.0 * pi * y / 32.0);
            terrain.SetHeight(x, y, static_cast<uint16_t>(2000 + std::lround(120.0 * wave)));
        }
    }
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            // Meadow forms diagonal stripes: cell (1, 2) has the sum 3 and is meadow, (1, 1) is
            // grass.
            cells.SetTerrainType({x, y}, TemplateTerrain((x + y) % 3 == 0 ? "Meadow" : "NordicGrass"));
        }
    }
    // Forest (squares 32 to 63 of x): flat ground under oaks, pines and a rock.
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 32; x < 64; ++x) terrain.SetHeight(x, y, 2000);
    }
    for (int32_t y = 0; y < 8; ++y) {
        // Gives mud where x and y leave the same rest by 4: cell (9, 1) gives 64 and is mud, (8,
        // 1) gives 57 and is grass.
        for (int32_t x = 8; x < 16; ++x) cells.SetTerrainType({x, y}, TemplateTerrain((x * 7 + y) % 4 == 0 ? "Mud" : "Grass"));
    }
    // World positions: the forest spans x 3200 to 6400 and y 0 to 3200, and entities outside it
    // would miss the template.
    PlaceTemplateEntity(logic, "T_Oak", 3900.0f, 700.0f, 0.0f);
    PlaceTemplateEntity(logic, "T_Pine", 4700.0f, 1500.0f, 40.0f);
    PlaceTemplateEntity(logic, "T_Oak", 5600.0f, 2500.0f, 120.0f);
    PlaceTemplateEntity(logic, "T_Pine", 3700.0f, 2800.0f, 200.0f);
    PlaceTemplateEntity(logic, "D_Rock", 5200.0f, 800.0f, 30.0f);
    // Dunes (squares 0 to 15, 32 to 47 of y): sand ridges running east.
    for (int32_t y = 32; y < 48; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // Depends on y alone, so the ridges run along x. They repeat every 8 squares: 1900 at
            // y = 32, 1980 at 36, 1900 again at 40.
            terrain.SetHeight(x, y, static_cast<uint16_t>(1900 + std::lround(80.0 * std::fabs(std::sin(pi * y / 8.0)))));
        }
    }
    for (int32_t y = 8; y < 12; ++y) {
        for (int32_t x = 0; x < 4; ++x) cells.SetTerrainType({x, y}, TemplateTerrain("Sand"));
    }
    // Has to stand between the last change and the first copy.
    landscape.RebuildAll();

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The index picks the file name, so these three calls must keep the order of
    // kSampleTemplateFiles.
    SaveTemplate(0, 0, 8, 8, folder + "/" + kSampleTemplateFiles[0]);
    SaveTemplate(8, 0, 16, 8, folder + "/" + kSampleTemplateFiles[1]);
    SaveTemplate(0, 8, 4, 12, folder + "/" + kSampleTemplateFiles[2]);
}

}  // namespace SampleMap
