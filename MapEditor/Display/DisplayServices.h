#pragma once
// What the editor's display starts with besides the engine: the data root
// that environment and colour-set saves go below, the user's folder that
// screenshots and the Fresnel texture go into, and the resource manager
// over the type data's models and animations, loading through the entity
// display's loader, asking the attached logic's climate zones and the
// logic's preload hints.  The engine it runs on takes the display's kit
// plug-ins (the per-clump display data) at its start.

#include <memory>
#include <string>

#include "EDisplay/Services/Resources/ResourceManager.h"

namespace Tw {
class CIDManager;
}
namespace ED {
class CEffectsProps;
struct SDisplayOptions;
}  // namespace ED
namespace TwRw {
struct CEngineOptions;
}

namespace Editor {

struct SDisplayServicesInit {
    std::string DataRoot;      // the data folder (a disk path)
    std::string OutputFolder;  // the user's screenshots folder (a disk path); made when missing
    Tw::CIDManager* Models = nullptr;
    Tw::CIDManager* Animations = nullptr;
    const ED::CEffectsProps* Effects = nullptr;
    ED::IDisplayModelLoader* ModelLoader = nullptr;
};

class CDisplayServices {
public:
    explicit CDisplayServices(SDisplayServicesInit init);
    ~CDisplayServices();
    CDisplayServices(const CDisplayServices&) = delete;
    CDisplayServices& operator=(const CDisplayServices&) = delete;

    // The engine's start registers the display's kit plug-ins.
    static void ApplyTo(TwRw::CEngineOptions& options);
    // The display's folders and resource manager; the options borrow from
    // this object, which outlives the display made from them.
    void ApplyTo(ED::SDisplayOptions& options) const;

private:
    class CAttachedClimateZones;

    SDisplayServicesInit m_Init;
    std::unique_ptr<CAttachedClimateZones> m_Zones;
    ED::CGameLogicPreloadHints m_Hints;
    ED::SResourceManagerInit m_Resources;
};

}  // namespace Editor
