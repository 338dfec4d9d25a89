/*
 * Matches the set of display effects to what can be seen, by marking and sweeping. Each Update
 * flips a generation bit, walks the logic effects of the map and stamps the records of those that
 * pass the cell and fog tests; a second loop erases unstamped records, makes missing display
 * effects and updates them. Render draws whatever the last Update left. The sources are plain
 * pointers and must outlive the manager.
 */
#include "EDisplay/Services/Effects/VisibleEffectManager.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Effects/EffectDisplay.h"
#include "EGameLogic/Services/DisplayServices.h"

namespace ED {

namespace {
CVisibleEffectManager* g_VisibleEffectManager = nullptr;
constexpr float SQUARE = 100.0f, CELL = 32.0f * SQUARE;
// The region grids are 32 x 32 whatever the map says.
int32_t ClampRegionCount(int32_t count) { return std::clamp(count, 0, CVisibleCellSet::CELLS); }
}  // namespace

CVisibleEffectManager* GetVisibleEffectManager() { return g_VisibleEffectManager; }

namespace {
IDisplayEffectFactory* g_DisplayEffectFactory = nullptr;
}
IDisplayEffectFactory* GetDisplayEffectFactory() { return g_DisplayEffectFactory; }
void SetDisplayEffectFactory(IDisplayEffectFactory* factory) { g_DisplayEffectFactory = factory; }

CVisibleEffectManager::CVisibleEffectManager(SVisibleEffectSources sources) : m_Sources(std::move(sources)) {
    m_Sources.RegionCountX = ClampRegionCount(m_Sources.RegionCountX);
    m_Sources.RegionCountY = ClampRegionCount(m_Sources.RegionCountY);
    // The newest manager becomes the global one; the destructor clears the pointer only if it
    // still refers to itself.
    g_VisibleEffectManager = this;
}

CVisibleEffectManager::~CVisibleEffectManager() {
    // The display effects are destroyed while the global pointer is still set.
    m_Records.clear();
    if (g_VisibleEffectManager == this) g_VisibleEffectManager = nullptr;
}

IDisplayEffect* CVisibleEffectManager::GetDisplayEffect(int32_t id) const {
    const auto it = m_Records.find(id);
    return it != m_Records.end() ? it->second.Display.get() : nullptr;
}

void CVisibleEffectManager::Update(uint32_t turn, float time) {
    // One bit is enough because each pass erases all records with the old value, so none can
    // survive until that value comes round again.
    m_Generation = !m_Generation;
    const CRenderSettings* settings = m_Sources.Settings;
    // A set flag switches its feature off; without settings both are on.
    const bool effectsOn = settings == nullptr || !settings->IsFlagSet(RenderFlagEffects);
    const bool fogOfWar = settings == nullptr || !settings->IsFlagSet(RenderFlagFogOfWar);
    if (m_Sources.Effects != nullptr) {
        const float width = static_cast<float>(m_Sources.RegionCountX) * CELL;
        const float height = static_cast<float>(m_Sources.RegionCountY) * CELL;
        std::unique_ptr<EGL::IEffectIDIterator> it(m_Sources.Effects->CreateEffectAreaIterator(0, 0, width, height));
        while (it != nullptr && it->Next()) {
            const uint32_t id = it->GetCurrentID();
            EGL::IEffectDisplay* effect = m_Sources.Effects->GetEffectDisplay(id);
            if (effect == nullptr) continue;
            int32_t startTurn = 0, duration = 0;
            float x = 0, y = 0, orientation = 0;
            effect->GetPlacement(startTurn, duration, x, y, orientation);
            // Positions off the map or not a number never index a grid.
            if (!(x >= 0.0f && y >= 0.0f && x < width && y < height)) {
                if (!(x == 0.0f && y == 0.0f)) continue;
            }
            // An effect at exactly (0, 0) skips the cell test and is kept wherever the camera
            // looks, though the fog test still applies to it.
            if (x != 0.0f || y != 0.0f) {
                // A region is 3200 units wide, so x = 5000 falls in column 1, and in square 50 for
                // the fog test.
                const int column = static_cast<int>(x / CELL), row = static_cast<int>(y / CELL);
                if (m_Sources.Cells == nullptr || !m_Sources.Cells->IsVisible(column, row)) continue;
            }
            if (fogOfWar && m_Sources.Exploration &&
                m_Sources.Exploration(static_cast<int32_t>(x / SQUARE), static_cast<int32_t>(y / SQUARE)) < 2) {
                continue;
            }
            // Adds a record on first sight; a known one keeps its display effect and only gets the
            // new stamp.
            m_Records[static_cast<int32_t>(id)].Generation = m_Generation;
        }
    }
    for (auto it = m_Records.begin(); it != m_Records.end();) {
        SRecord& record = it->second;
        if (record.Generation != m_Generation) {
            it = m_Records.erase(it);  // releases its display effect
            continue;
        }
        // If the factory returns null the record stays empty, and the next update asks again.
        if (record.Display == nullptr && m_Sources.Factory != nullptr && m_Sources.Effects != nullptr) {
            if (EGL::IEffectDisplay* effect = m_Sources.Effects->GetEffectDisplay(static_cast<uint32_t>(it->first))) {
                record.Display = m_Sources.Factory->CreateDisplayEffect(*effect);
            }
        }
        // With effects switched off records still come and go, but the display effects are neither
        // updated nor drawn.
        if (record.Display != nullptr && effectsOn) record.Display->Update(turn, time);
        ++it;
    }
}

void CVisibleEffectManager::Render() {
    if (m_Sources.Settings != nullptr && m_Sources.Settings->IsFlagSet(RenderFlagEffects)) return;
    for (auto& [id, record] : m_Records) {
        if (record.Display != nullptr) record.Display->Render();
    }
}

}  // namespace ED
