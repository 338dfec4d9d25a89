#pragma once
// Keeps one display effect for every logic effect in a visible landscape
// cell (and, with the fog of war on, on a visible square); updates them in
// the idle pass and renders them in the frame's effects pass.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace EGL {
class IEffectsDisplay;
class IEffectDisplay;
}  // namespace EGL

namespace ED {

class CRenderSettings;
class CVisibleCellSet;

// A display effect as the visible-effect manager drives it.
class IDisplayEffect {
public:
    virtual ~IDisplayEffect() = default;
    virtual void Update(uint32_t turn, float time) = 0;
    virtual void Render() = 0;
};

// Makes the display effect of a logic effect (by its type's display class);
// null when the type has none or the class cannot be made.
class IDisplayEffectFactory {
public:
    virtual ~IDisplayEffectFactory() = default;
    virtual std::unique_ptr<IDisplayEffect> CreateDisplayEffect(EGL::IEffectDisplay& effect) = 0;
};

class IDEVisibleEffectManager {
public:
    virtual ~IDEVisibleEffectManager() = default;
    virtual void Update(uint32_t turn, float time) = 0;
    virtual void Render() = 0;
};

struct SVisibleEffectSources {
    EGL::IEffectsDisplay* Effects = nullptr;
    IDisplayEffectFactory* Factory = nullptr;
    const CVisibleCellSet* Cells = nullptr;  // the main view's
    const CRenderSettings* Settings = nullptr;
    int32_t RegionCountX = 0, RegionCountY = 0;
    // The viewing player's exploration state of a square (2 = visible).
    std::function<int(int32_t x, int32_t y)> Exploration;
};

class CVisibleEffectManager final : public IDEVisibleEffectManager {
public:
    explicit CVisibleEffectManager(SVisibleEffectSources sources);
    ~CVisibleEffectManager() override;
    CVisibleEffectManager(const CVisibleEffectManager&) = delete;
    CVisibleEffectManager& operator=(const CVisibleEffectManager&) = delete;

    void Update(uint32_t turn, float time) override;
    void Render() override;

    size_t GetRecordCount() const { return m_Records.size(); }
    IDisplayEffect* GetDisplayEffect(int32_t id) const;

private:
    struct SRecord {
        bool Generation = false;
        std::unique_ptr<IDisplayEffect> Display;
    };

    SVisibleEffectSources m_Sources;
    bool m_Generation = false;
    std::map<int32_t, SRecord> m_Records;
};

// The factory the display hands new visible-effect managers (borrowed; null
// until the entity display installs one).
IDisplayEffectFactory* GetDisplayEffectFactory();
void SetDisplayEffectFactory(IDisplayEffectFactory* factory);

// The one instance while a display logic exists.
CVisibleEffectManager* GetVisibleEffectManager();

}  // namespace ED
