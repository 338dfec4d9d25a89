#pragma once
// What the tools draw with: the editor's tool world (a kit world made with
// the display when a map is shown and destroyed with it; the tools'
// renderables stand in it) and the display's models by ID.  The editor's
// start-up fills it; nothing is drawn while the tool world is null.

#include <cstdint>
#include <functional>

namespace Platform::Kit {
class Clump;
class World;
}  // namespace Platform::Kit
namespace Tw {
class CIDManager;
}

struct SToolDisplay {
    Platform::Kit::World* ToolWorld = nullptr;
    // The display's model of an ID, null when it has none.
    std::function<Platform::Kit::Clump*(uint32_t model)> GetModel;
    // The models' IDs by name.
    const Tw::CIDManager* ModelIDs = nullptr;
};
SToolDisplay& GetToolDisplay();

namespace ERwTools {
class CRpClumpRenderable;
}

// The tools' model preview: one for the process, made on first use (null
// before); released with its copy of a model.
const ERwTools::CRpClumpRenderable* GetToolModelPreview();
void ReleaseToolModelPreview();
