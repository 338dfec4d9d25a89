#pragma once
// ED::CSelectionDecalList: a selection ring on the ground under every
// selected or highlighted entity (selected ones opaque, highlighted ones
// translucent), kept in step with the display's two selection lists each
// update: rings of newly listed entities are made as terrain decals,
// rings of entities that moved follow them, rings of entities that left
// both lists or no longer exist go in the same update.  A selected
// building shows one rotated ring per footprint rectangle, and the
// entities in its work area (a farm's or gatherer's resources) show their
// auras while it stays selected.
//
// What it reads of the entities comes through ISelectionDecalSource, so
// the tools' selection reaches it through the display's selection lists
// only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Platform::Kit {
class Texture;
}

namespace ED {

class CSelectionList;
class IAuras;
class ITerrainDecal;
class ITerrainDecals;

inline constexpr float kSelectionDefaultRadius = 250.0f;
inline constexpr float kSelectionHighlightAlpha = 0.3f;
inline constexpr float kSelectionBuildingMaxRadius = 1500.0f;
// The auras' shapes (texture columns).
inline constexpr uint8_t kAuraShapeCircle = 4;
inline constexpr uint8_t kAuraShapeSquare = 8;

// A display entity's ring: its centre, radius and texture (null: the
// default ring).
struct SSelectionRing {
    float X = 0.0f, Y = 0.0f, Radius = 0.0f;
    Platform::Kit::Texture* Texture = nullptr;
};

// A building's display part: its footprint rectangles (corner pairs x0,
// y0, x1, y1), orientation (radians), work range and the entities in its
// work area; a half width that replaces the rectangles' own when set.
struct SSelectionBuilding {
    std::vector<std::array<float, 4>> Footprints;
    float Orientation = 0.0f;
    float WorkRange = 0.0f;
    std::vector<uint32_t> WorkAreaEntities;
    bool HasHalfWidth = false;
    float HalfWidth = 0.0f;
};

struct SSelectionAura {
    float X = 0.0f, Y = 0.0f;
    uint8_t Shape = kAuraShapeCircle;
    float SizeX = 0.0f, SizeY = 0.0f;
    float Angle = 0.0f;
};

class ISelectionDecalSource {
public:
    virtual ~ISelectionDecalSource() = default;
    virtual bool Exists(uint32_t id) const = 0;
    virtual bool HasDisplayEntity(uint32_t id) const = 0;
    // The display entity's ring; false when it shows none.
    virtual bool GetRing(uint32_t id, SSelectionRing& ring) const = 0;
    // The logic entity: visible, its position, the ring radius of its type
    // (the model's selection radius, else the model's radius, else 250),
    // its player and the decal's height offset.
    virtual bool IsVisible(uint32_t id) const = 0;
    virtual bool GetLogicPosition(uint32_t id, float& x, float& y) const = 0;
    virtual float GetTypeRadius(uint32_t id) const = 0;
    virtual uint32_t GetPlayer(uint32_t id) const = 0;
    virtual float GetHeightOffset(uint32_t id) const = 0;
    // False for anything but a building.
    virtual bool GetBuilding(uint32_t id, SSelectionBuilding& building) const = 0;
    // An aura entity's aura as it stands now; false when it is gone.
    virtual bool GetAura(uint32_t id, SSelectionAura& aura) const = 0;
};

class CSelectionDecalList {
public:
    struct SRecord {
        uint8_t Generation = 0;
        uint32_t ID = 0;
        bool Highlighted = false;
        std::vector<uint32_t> AuraEntities;
        std::vector<std::unique_ptr<ITerrainDecal>> Decals;
    };

    // Textures: the default ring and the buildings' (taken over; null:
    // none).
    CSelectionDecalList(ITerrainDecals* decals, IAuras* auras, Platform::Kit::Texture* ring,
                        Platform::Kit::Texture* building);
    virtual ~CSelectionDecalList();
    CSelectionDecalList(const CSelectionDecalList&) = delete;
    CSelectionDecalList& operator=(const CSelectionDecalList&) = delete;
    virtual void Release() { delete this; }

    // The selected entities, then the highlighted ones (either may be null).
    void Update(const ISelectionDecalSource& source, const CSelectionList* selected, const CSelectionList* highlighted);
    const std::map<uint32_t, std::unique_ptr<SRecord>>& GetRecords() const { return m_Records; }

private:
    void Mark(uint32_t id, bool highlighted);
    // True when auras went with it.
    bool RemoveDecals(SRecord& record);
    void MakeDecals(const ISelectionDecalSource& source, SRecord& record, bool& changed);

    ITerrainDecals* m_Decals;
    IAuras* m_Auras;
    Platform::Kit::Texture* m_RingTexture;
    Platform::Kit::Texture* m_BuildingTexture;
    std::map<uint32_t, std::unique_ptr<SRecord>> m_Records;
    uint8_t m_Generation = 0;
};

}  // namespace ED
