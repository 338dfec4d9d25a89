#pragma once
// GGlue::CTerrainPropsMgr: reads the terrain types (Config\Terrain.xml and
// Config\TerrainEx.xml) into the logic's and the display's terrain props and
// the editor's terrain table, one record of each per terrain type ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "GGlue/Terrain/TerrainMapEditorProps.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace GGlue {

constexpr uint32_t kTerrainTypesIDManagerKey = 0x171575E4u;
constexpr uint32_t kTerrainTexturesIDManagerKey = 0x39987C54u;
constexpr uint32_t kClutterTerrainIDManagerKey = 0x60EADF24u;

extern const char* const g_TerrainFileName;    // "Config\Terrain.xml"
extern const char* const g_TerrainExFileName;  // "Config\TerrainEx.xml"

class ITerrainPropsMgr {
public:
    virtual void Delete() = 0;
    virtual Tw::CIDManager* GetTerrainTypeIDManager() const = 0;
    virtual Tw::CIDManager* GetTerrainTextureIDManager() const = 0;
    virtual EGL::CTerrainProps* GetLogicTerrainProps() = 0;
    virtual ED::CTerrainProps* GetDisplayTerrainProps() = 0;
    virtual const std::vector<CTerrainMapEditorProps>& GetMapEditorProps() const = 0;
    virtual void LoadTerrain(const Tw::CStr& path, const Tw::CStr& extensionPath) = 0;
    virtual ~ITerrainPropsMgr() = default;
    // The third terrain ID manager, created empty for the clutter code.
    virtual Tw::CIDManager* GetClutterTerrainIDManager() const = 0;
};

class CTerrainPropsMgr final : public ITerrainPropsMgr {
public:
    CTerrainPropsMgr() = default;
    CTerrainPropsMgr(const CTerrainPropsMgr&) = delete;
    CTerrainPropsMgr& operator=(const CTerrainPropsMgr&) = delete;
    ~CTerrainPropsMgr() override;

    void Delete() override { delete this; }
    Tw::CIDManager* GetTerrainTypeIDManager() const override { return m_TerrainTypes.get(); }
    Tw::CIDManager* GetTerrainTextureIDManager() const override { return m_TerrainTextures.get(); }
    EGL::CTerrainProps* GetLogicTerrainProps() override { return &m_LogicProps; }
    ED::CTerrainProps* GetDisplayTerrainProps() override { return &m_DisplayProps; }
    const std::vector<CTerrainMapEditorProps>& GetMapEditorProps() const override { return m_MapEditor; }
    // Creates the three terrain ID managers anew (so the type IDs start at 1
    // again), reads the base file and, when it exists, the extension file,
    // and sizes the three tables to the number of terrain type IDs.
    void LoadTerrain(const Tw::CStr& path, const Tw::CStr& extensionPath) override;
    Tw::CIDManager* GetClutterTerrainIDManager() const override { return m_ClutterTerrain.get(); }

    // The manager's member table: Logic and Display, both optional.
    void SerializeMembers(Tw::ISerializer& serializer);

    // One terrain type while reading.
    struct STerrainTypeRecord {
        EGL::CTerrainTypeProps Logic;
        ED::CTerrainTypeProps Display;
        CTerrainMapEditorProps MapEditor;

        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };

private:
    void ReleaseIDManagers();
    void RegisterClutterTypeNames(Tw::IFileSystem& files);

    std::unique_ptr<Tw::CIDManager> m_TerrainTypes;
    std::unique_ptr<Tw::CIDManager> m_TerrainTextures;
    std::unique_ptr<Tw::CIDManager> m_ClutterTerrain;
    // The season colour-set names, made here only when no one registered
    // them before the terrain file is read (the types name their sets).
    std::unique_ptr<Tw::CIDManager> m_ColorSets;
    EGL::CTerrainProps m_LogicProps;
    ED::CTerrainProps m_DisplayProps;
    std::vector<CTerrainMapEditorProps> m_MapEditor;
    std::vector<STerrainTypeRecord> m_Reading;
};

// Null when the allocation fails.
ITerrainPropsMgr* CreateTerrainPropsMgr();

// The terrain type ID manager of the live terrain manager (null without one).
Tw::CIDManager* GetTerrainTypeIDManager();

}  // namespace GGlue
