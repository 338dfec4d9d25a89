#pragma once
// The map view: a map folder or archive loaded into a game logic over the
// data's type data, the display made on a headless GL engine with the logic
// attached and the entity display installed (the map's entities show their
// models as in the editor), the main camera placed by the strategy camera
// (or by hand), one update and one main-view frame read back as a picture.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "View/StrategyView.h"

namespace EGL {
class CGameLogic;
}

namespace ED {
class CDisplay;
class IExplorationHandler;
class ITerritorySquareRuns;
}  // namespace ED

namespace MapView {

struct SPicture {
    uint32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;  // rows top down
};

struct SError {
    std::string File;    // what failed (the map, the picture or the data)
    std::string Reason;
};

struct SSession;

// Drawn over a frame before it is read back, inside the camera's update
// (markers); the camera manager still hosts the strategy camera then.
using TOverlay = std::function<void(Platform::Kit::Camera& camera)>;

// One map on a headless display: Open loads and attaches it and places the
// main camera; each Frame runs one update and one main-view frame.
class CMapSession {
public:
    CMapSession();
    ~CMapSession();
    CMapSession(const CMapSession&) = delete;
    CMapSession& operator=(const CMapSession&) = delete;

    // The map is a map folder or a map archive (".kmmap", ".kmxmap").
    // The data root is TW_DATA_ROOT or the build's Data beside the program
    // (it becomes the current folder).  False with the error filled in.
    bool Open(const std::string& mapPath, uint32_t size, SError& error);
    // A new, flat map of nodes x nodes made by the logic (climate zone
    // "Generic"), to be shaped
    // through GetLogic before the first frame (the display takes the
    // logic's changes in each update).
    bool OpenNew(int32_t nodes, uint32_t size, SError& error);
    EGL::CGameLogic* GetLogic() const;
    // The display (null before Open).
    ED::CDisplay* GetDisplay() const;
    // The fog of war's exploration and territories from the next frame on
    // (null: none, the terrain and the entities show unfogged).
    void SetFogOfWar(const ED::IExplorationHandler* exploration, const ED::ITerritorySquareRuns* territories);
    bool Frame(SPicture& picture, SError& error, const TOverlay& overlay = {});
    // Moves the display's clock on by `seconds` for the frames after
    // (particles and animations move on; the light stays).
    void Advance(float seconds) { m_Time += seconds; }
    // Moves the display's turn on by one for the frames after (what follows
    // the logic turn by turn, such as out-stock piles, updates).
    void NextTurn() { ++m_Turn; }
    // The camera at (x, y, z) looking down, tilted north by `pitch`
    // radians.
    void PlaceCamera(float x, float y, float z, float pitch);
    // The camera where the strategy camera puts it for `view`; its host
    // stays installed until the session ends.
    void PlaceStrategyCamera(const SStrategyView& view);
    // The map's centre and the ground height there.
    float CentreX() const;
    float CentreY() const;
    float CentreHeight() const;

private:
    // The data and a logic, the map made by makeMap, then the engine and
    // the display.
    bool Start(uint32_t size, SError& error, const std::function<bool(EGL::CGameLogic&)>& makeMap,
               const std::string& mapName);

    std::unique_ptr<SSession> m_Session;
    std::unique_ptr<CStrategyHost> m_Host;  // released before the session
    float m_Time = 0.0f;  // the same for every frame unless advanced
    uint32_t m_Turn = 0;  // the same for every frame unless moved on
    uint32_t m_Size = 0;  // the picture's side
};

// Open and one Frame as the strategy camera shows `view`.
bool RenderMap(const std::string& mapPath, uint32_t size, const SStrategyView& view, SPicture& picture,
               SError& error, const TOverlay& overlay = {});

// Writes the picture as PNG; false with the reason.
bool WritePicture(const SPicture& picture, const std::string& path, std::string& reason);

}  // namespace MapView
