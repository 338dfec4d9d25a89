/*
 * Gathers the folders, ID managers and loader that the editor's display starts with and hands them
 * to the engine and display options. The constructor fills one resource record with pointers to
 * its own members and to the caller's objects; the ApplyTo calls then pass on the plug-in hook, or
 * that record and the folder paths as borrowed pointers. Climate zones are looked up afresh on
 * each query.
 */
#include "MapEditor/Display/DisplayServices.h"

#include <filesystem>

#include "EDisplay/Services/Display/DisplayOptions.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "TwLib/Log/LogWriter.h"
#include "TwRwExt/Engine/EngineOptions.h"

namespace Editor {

// The climate zones of the logic attached at the time of the call.
class CDisplayServices::CAttachedClimateZones final : public ED::IClimateZoneMgr {
public:
    Tw::CStr GetCurrentZoneShortName() const override {
        const ED::CClimateZoneMgr* zones = Zones();
        return zones != nullptr ? zones->GetCurrentZoneShortName() : Tw::CStr();
    }
    std::vector<Tw::CStr> GetZoneShortNames() const override {
        const ED::CClimateZoneMgr* zones = Zones();
        return zones != nullptr ? zones->GetZoneShortNames() : std::vector<Tw::CStr>();
    }

private:
    // Null while no logic is attached or it has no zones; both queries above then answer with an
    // empty value.
    static const ED::CClimateZoneMgr* Zones() {
        const ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
        return logic != nullptr ? logic->ClimateZones.get() : nullptr;
    }
};

CDisplayServices::CDisplayServices(SDisplayServicesInit init)
    : m_Init(std::move(init)), m_Zones(std::make_unique<CAttachedClimateZones>()) {
    // An empty folder name skips this. A folder that cannot be made is only logged, and
    // construction goes on; one that already exists is no error.
    if (!m_Init.OutputFolder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(m_Init.OutputFolder, error);
        if (error) {
            Tw::LogPrintf("Error: the screenshot folder \"%s\" cannot be made: %s\n", m_Init.OutputFolder.c_str(),
                          error.message().c_str());
        }
    }
    m_Resources.ModelIDs = m_Init.Models;
    m_Resources.AnimationIDs = m_Init.Animations;
    m_Resources.EffectsProps = m_Init.Effects;
    m_Resources.ModelLoader = m_Init.ModelLoader;
    m_Resources.ClimateZones = m_Zones.get();
    m_Resources.Hints = &m_Hints;
}

// Defined here because the unique_ptr can only delete CAttachedClimateZones where that class is
// complete.
CDisplayServices::~CDisplayServices() = default;

void CDisplayServices::ApplyTo(TwRw::CEngineOptions& options) { options.PluginHook = &ED::DisplayPluginHook; }

void CDisplayServices::ApplyTo(ED::SDisplayOptions& options) const {
    options.DataRoot = m_Init.DataRoot.c_str();
    options.OutputFolder = m_Init.OutputFolder.c_str();
    options.Resources = &m_Resources;
}

}  // namespace Editor
