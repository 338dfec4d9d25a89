#pragma once
// GGlue::CFestivalsPropsMgr: reads Config\Festivals.xml into the festival
// type data.

#include "EGameLogic/Props/Festivals.h"
#include "TwLib/Strings/Str.h"

namespace GGlue {

extern const char* const g_FestivalsFileName;  // "Config\Festivals.xml"

class IFestivalsPropsMgr {
public:
    virtual void Delete() = 0;
    virtual EGL::CFestivalsProperties* GetFestivalsProps() = 0;
    virtual void LoadFestivals(const Tw::CStr& path) = 0;
    virtual ~IFestivalsPropsMgr() = default;
};

class CFestivalsPropsMgr final : public IFestivalsPropsMgr {
public:
    void Delete() override { delete this; }
    EGL::CFestivalsProperties* GetFestivalsProps() override { return &m_Props; }
    // The top block "root" holds the festivals object.
    void LoadFestivals(const Tw::CStr& path) override;

private:
    EGL::CFestivalsProperties m_Props;
};

// Null when the allocation fails.
IFestivalsPropsMgr* CreateFestivalsPropsMgr();

}  // namespace GGlue
