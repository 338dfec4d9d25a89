#pragma once
// GGlue::CSeasonsHandlerPropsMgr: the seasons' logic values of
// Config\Seasons.xml, the season ID manager with its four seasons, and the
// process-wide climate ID manager filled from Config\Climates.xml.

#include <cstdint>
#include <memory>

#include "EGameLogic/Props/SeasonsHandlerProps.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace GGlue {

constexpr uint32_t kSeasonsIDManagerKey = 0x54670157u;
constexpr uint32_t kClimateIDManagerKey = 0x8D9985CDu;

extern const char* const g_SeasonsFileName;   // "Config\Seasons.xml"
extern const char* const g_ClimatesFileName;  // "Config\Climates.xml"

class ISeasonsHandlerPropsMgr {
public:
    virtual void Delete() = 0;
    virtual EGL::CSeasonsHandlerProps* GetSeasonsProps() = 0;
    virtual void LoadSeasons(const Tw::CStr& path) = 0;
    virtual ~ISeasonsHandlerPropsMgr() = default;
};

class CSeasonsHandlerPropsMgr final : public ISeasonsHandlerPropsMgr {
public:
    // Creates the climate ID manager when the process has none (the names of
    // Config\Climates.xml, then locked), then the season ID manager with
    // "Winter" 1, "Spring" 2, "Summer" 3 and "Fall" 4.  A missing or bad
    // climate file throws.
    CSeasonsHandlerPropsMgr();
    CSeasonsHandlerPropsMgr(const CSeasonsHandlerPropsMgr&) = delete;
    CSeasonsHandlerPropsMgr& operator=(const CSeasonsHandlerPropsMgr&) = delete;
    // Deletes the season ID manager, then the shared climate ID manager.
    ~CSeasonsHandlerPropsMgr() override;

    void Delete() override { delete this; }
    EGL::CSeasonsHandlerProps* GetSeasonsProps() override { return &m_Props; }
    // Reads the top block "SeasonsHandlerProps" (version 1) with the
    // manager's member Logic (optional; its four members are required).
    void LoadSeasons(const Tw::CStr& path) override;

    Tw::CIDManager* GetSeasonIDManager() const { return m_Seasons.get(); }
    void SerializeMembers(Tw::ISerializer& serializer);

private:
    EGL::CSeasonsHandlerProps m_Props;
    std::unique_ptr<Tw::CIDManager> m_Seasons;
};

// Null when the allocation fails; a failing climate file throws.
ISeasonsHandlerPropsMgr* CreateSeasonsHandlerPropsMgr();

Tw::CIDManager* GetSeasonIDManager();
Tw::CIDManager* GetClimateIDManager();

}  // namespace GGlue
