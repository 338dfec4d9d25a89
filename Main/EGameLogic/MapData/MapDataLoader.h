#pragma once
// The map data of a map folder ("MapData.xml", an XML document whose block
// "root" holds the map properties, the entities, the roads and the walls) as
// the game logic's map load reads it.
//
// The map load constructs a loader for the map's information, lets it read
// the document's block "root" (entities are made at once while reading),
// takes the map properties from it, and, once the landscape, the
// territories and the entities are in place, lets it build what it only
// collected (walls and roads).  The loader reports through two flags
// whether every object could be built; the map load answers both.
//
// The loader is made through a factory that can be replaced; the one in
// place by default is CMapDataFile.

#include <cstdint>
#include <memory>

namespace Tw {
class ISerializer;
class IStream;
}  // namespace Tw

namespace EGL {

class CMapInfo;
class CMapProps;

constexpr const char* kMapDataFileName = "MapData.xml";

class IMapDataLoader {
public:
    virtual ~IMapDataLoader() = default;
    // Reads or writes what the document's block "root" holds.
    virtual void Serialize(Tw::ISerializer* serializer) = 0;
    // The map properties read; null when the document held none.
    virtual std::unique_ptr<CMapProps> TakeMapProps() = 0;
    // Builds what reading collected for later (walls, then roads).
    virtual void BuildDeferred() = 0;
    // False once an entity could not be built.
    virtual bool AreEntitiesBuilt() const = 0;
    // False once a wall (or anything else collected) could not be built.
    virtual bool AreWallsBuilt() const = 0;
};

using TMapDataLoaderFactory = std::unique_ptr<IMapDataLoader> (*)(const CMapInfo& info);

// Installs a factory (null: the default one); answers the previous one.
TMapDataLoaderFactory SetMapDataLoaderFactory(TMapDataLoaderFactory factory);
std::unique_ptr<IMapDataLoader> CreateMapDataLoader(const CMapInfo& info);

// The logic's own map data: the map properties and the entities, both
// ways.  The form follows the map information's Version: entity elements
// "E" (short names) unless the version is 0 ("Entity", long names).
// Writing always gives the short form: the game logic's map properties and
// every entity whose type may be saved in a map, in slot order, with empty
// road and wall collections.  Roads and walls of a file are read past and
// left out (each one logged); they count as objects that could not be
// built.  A version-0 document's territories are read into the logic's
// territory manager.
class CMapDataFile final : public IMapDataLoader {
public:
    explicit CMapDataFile(const CMapInfo& info);
    ~CMapDataFile() override;

    void Serialize(Tw::ISerializer* serializer) override;
    std::unique_ptr<CMapProps> TakeMapProps() override;
    void BuildDeferred() override {}
    bool AreEntitiesBuilt() const override { return m_EntitiesBuilt; }
    bool AreWallsBuilt() const override { return m_WallsBuilt; }

    // The properties written (not owned); null writes an empty block.
    void SetMapProps(const CMapProps* props) { m_PropsToWrite = props; }
    uint32_t GetEntitiesRead() const { return m_EntitiesRead; }

    // The whole document: XML with the block "root".
    void Write(Tw::IStream& target);

private:
    void SerializeEntities(Tw::ISerializer* serializer);
    void SerializeLeftOut(Tw::ISerializer* serializer, const char* collection, const char* shortName,
                          const char* longName, uint32_t shortVersion, uint32_t longVersion, const char* what,
                          uint32_t flags);

    int32_t m_Form = 0;
    std::unique_ptr<CMapProps> m_PropsRead;
    const CMapProps* m_PropsToWrite = nullptr;
    uint32_t m_EntitiesRead = 0;
    bool m_EntitiesBuilt = true;
    bool m_WallsBuilt = true;
};

}  // namespace EGL
