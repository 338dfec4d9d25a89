#pragma once
// GGlue::CTerrainMapEditorProps: the editor's data of a terrain type (where
// it sits in the editor's terrain tree, its climate and territory kind), the
// `MapEditor` part of a terrain type in Config\Terrain.xml.

#include <cstdint>

#include "GGlue/Seasons/SeasonsHandlerPropsMgr.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class ISerializer;
}

namespace GGlue {

constexpr uint32_t kTerritoryIDManagerKey = 0x4E37F775u;

class CTerrainMapEditorProps {
public:
    Tw::CStr TreePosition;
    bool ShowInTree = true;
    uint32_t Clime = 0;      // a climate of Config\Climates.xml (must exist)
    uint32_t Territory = 0;  // territory kind; new names are registered

    // The member table: TreePosition, ShowInTree and Territory optional,
    // Clime required and only a known name.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

}  // namespace GGlue
