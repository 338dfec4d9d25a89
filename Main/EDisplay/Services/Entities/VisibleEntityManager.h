#pragma once
// Keeps one display object for each logic entity that can be seen, and only
// for those.  The map is cut into 32 x 32 landscape-region cells; every
// update the entities of the visible cells (and a few of their neighbours)
// are walked through the logic's iterators: display objects are made for
// entities that appear, updated for those that stay and released for those
// that left.  The fog of war decides each entity's opacity; cells out of
// view are swept slowly.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace EGL {
class IEntitiesDisplay;
class IEntityDisplay;
class IEntityDisplayIterator;
class IRegionInfo;
}  // namespace EGL

namespace ED {

class CLoadedModel;
class CRenderSettings;
class CSelectionList;
class CVisibleCellSet;

// Display class of the embedded entities (always visible, kept while valid).
inline constexpr uint32_t kEmbeddedEntityClassID = 0x89D3E884u;

// Category masks of the entity iterators.
inline constexpr uint32_t kEntityMaskList1 = 510;
inline constexpr uint32_t kEntityMaskBatchedOrnamental = 756224;
inline constexpr uint32_t kEntityMaskBatched = 757248;
inline constexpr uint32_t kEntityMaskPlain = 768512;
inline constexpr uint32_t kEntityMaskNeighbours = 2176;
inline constexpr uint32_t kEntityMaskTrees = 16384;
inline constexpr uint32_t kEntityMaskOrnamental = 1024;
inline constexpr uint32_t kEntityMaskPreload = 786430;
// Categories 12 and 13: the entities the batch manager draws instanced.
inline constexpr uint32_t kEntityMaskBatchManager = 0x3000;

// An entity type's display flags.
inline constexpr uint32_t kTypeDisplayExploredVisible = 0x01;  // shown on explored squares
inline constexpr uint32_t kTypeDisplayKind = 0x02;
inline constexpr uint32_t kTypeDisplayDetailKind = 0x04;  // shown at object quality 1

// The cells that are updated and swept.
inline constexpr int32_t kEntityCells = 32;
// Updates a cell stays out of view before the sweep empties it.
inline constexpr int32_t kSweepAge = 39;
inline constexpr int32_t kSweepCellsPerUpdate = 4;
inline constexpr int32_t kSweepRowStep = 7;

// What the manager reads of an entity type's display properties.
struct SEntityTypeDisplay {
    uint32_t DisplayClass = 0;
    uint32_t DisplayFlags = 0;
    std::vector<uint32_t> Models;
};

// A display object of the entity display as the manager drives it.
class IVisibleDisplayEntity {
public:
    virtual ~IVisibleDisplayEntity() = default;
    virtual uint32_t GetEntityID() const = 0;
    virtual uint32_t GetModelID() const = 0;
    virtual bool IsMarkedForRecreation() const = 0;
    // How often the object asked to be rebuilt; at 2 it is made anew.
    virtual int32_t GetRebuildRequests() const = 0;
    virtual void SetOpacity(uint8_t opacity) = 0;
    virtual void Update(uint32_t turn, float time) = 0;
    virtual void UpdateBounds() = 0;
    // Recomputes the lighting colour from the terrain under it.
    virtual void RefreshColor() = 0;
    // The model frame's x and y of a static display entity with a model.
    virtual bool GetModelPosition(float& x, float& y) const {
        (void)x, (void)y;
        return false;
    }
};

// Makes the display object of an entity (of the display class its type
// names), attached to the entity with its creation hooks run; null when the
// class cannot be made.
class IDisplayEntityFactory {
public:
    virtual ~IDisplayEntityFactory() = default;
    virtual std::unique_ptr<IVisibleDisplayEntity> CreateDisplayEntity(uint32_t displayClass,
                                                                       EGL::IEntityDisplay& entity) = 0;
    // The player whose view is shown: what only that player sees follows.
    virtual void SetViewingPlayer(int32_t player) { (void)player; }
    // The display class and models an entity type's display properties
    // name; false for a type without them.
    virtual bool GetTypeDisplay(uint32_t type, SEntityTypeDisplay& out) const {
        (void)type, (void)out;
        return false;
    }
    // A type's tree model and season colour set; false when the type is
    // drawn as no tree.
    virtual bool GetTypeTree(uint32_t type, uint32_t& model, uint32_t& colorSet) const {
        (void)type, (void)model, (void)colorSet;
        return false;
    }
    // The entity types the display props cover (IDs below the count).
    virtual uint32_t GetTypeCount() const { return 0; }
    // A type's model (loaded) and season colour set; null without one.
    virtual CLoadedModel* GetTypeModel(uint32_t type, uint32_t& colorSet) const {
        (void)type, (void)colorSet;
        return nullptr;
    }
    // A model by ID, loaded (null: none).
    virtual CLoadedModel* GetDisplayModel(uint32_t model) const {
        (void)model;
        return nullptr;
    }
};

// The factory the display hands new visible-entity managers (borrowed; null
// until the entity display installs one).
IDisplayEntityFactory* GetDisplayEntityFactory();
void SetDisplayEntityFactory(IDisplayEntityFactory* factory);

// The tree renderer's per-cell trees.
class ITreeCells {
public:
    virtual ~ITreeCells() = default;
    virtual void AgeCells(uint32_t turn) = 0;
    virtual uint32_t GetRegionStamp(int32_t column, int32_t row) const = 0;
    virtual void FillRegionCell(int32_t column, int32_t row, EGL::IEntityDisplayIterator* iterator,
                                uint32_t counter) = 0;
};

// The ornamental items' per-cell regions.
class IOrnamentalCells {
public:
    virtual ~IOrnamentalCells() = default;
    // The logic's ornamental counter of the cell's last refresh; UINT32_MAX
    // while the cell has no region.
    virtual uint32_t GetRegionCounter(int32_t column, int32_t row) const = 0;
    // Makes the cell's region when missing and rebuilds it.
    virtual void RefreshRegion(int32_t column, int32_t row, EGL::IEntityDisplayIterator* iterator,
                               uint32_t counter) = 0;
    // Gathers the regions of the visible cells for this frame.
    virtual void HandRegions(const CVisibleCellSet& cells) = 0;
    virtual void ReleaseRegions() = 0;
};

struct SVisibleEntitySources {
    EGL::IEntitiesDisplay* Entities = nullptr;
    IDisplayEntityFactory* Factory = nullptr;
    const CRenderSettings* Settings = nullptr;
    const EGL::IRegionInfo* RegionInfo = nullptr;  // null: no tree refills
    ITreeCells* Trees = nullptr;                   // null: none
    IOrnamentalCells* Ornamental = nullptr;        // null: none
    CSelectionList* Selection = nullptr;           // the first selection list
    int32_t RegionCountX = 0, RegionCountY = 0;    // held at 32
    uint32_t ViewingPlayer = 0;
    // The viewing player's exploration state of a square (0 hidden, 1
    // explored, 2 visible); null: everything visible.
    std::function<int(int32_t x, int32_t y)> Exploration;
    // False when the type has no display properties.
    std::function<bool(uint32_t type, SEntityTypeDisplay& out)> TypeDisplay;
    std::function<int32_t()> ObjectQuality;     // null: 0
    std::function<bool()> BatchInstancing;      // the batch manager can instance; null: false
    std::function<void(const CVisibleCellSet&, uint32_t turn, uint32_t iteratorFlags)> BatchUpdate;
    std::function<bool()> ScreenshotMode;       // null: false
    std::function<uint32_t()> LightingVersion;  // null: 0
    std::function<void(uint32_t model)> LoadModel;
    std::function<void(const char* source, int line)> Checkpoint;
    // The game logic's check that an identifier is in use; null: the
    // entities display knows it.
    std::function<bool(uint32_t id)> IsValidEntity;
};

class CVisibleEntityManager {
public:
    explicit CVisibleEntityManager(SVisibleEntitySources sources);
    ~CVisibleEntityManager();
    CVisibleEntityManager(const CVisibleEntityManager&) = delete;
    CVisibleEntityManager& operator=(const CVisibleEntityManager&) = delete;

    void Update(uint32_t turn, float time, const CVisibleCellSet& cells);
    IVisibleDisplayEntity* GetDisplayEntity(uint32_t id) const;
    bool IsAliveEntity(const IVisibleDisplayEntity* object) const;
    bool IsValidEntity(uint32_t id) const;
    // Both 0 unless the entity is valid.
    void GetEntityPosition(uint32_t id, float& x, float& y) const;
    // The model frame's position of its display object, else the logic's;
    // false when neither exists.
    bool GetDisplayPosition(uint32_t id, float& x, float& y) const;
    // Colour-refreshes every object of the cells `changed` names.
    void RefreshChangedCells(const std::function<bool(int32_t column, int32_t row)>& changed);
    // Marks every cell for a refill (the ornamental regions come with the
    // ornamental items).
    void ReleaseOrnamentalRegions();
    void PreloadAllModels();
    void SetViewingPlayer(uint32_t player) { m_Sources.ViewingPlayer = player; }
    // The tree renderer, made after the manager (null: none).
    void SetTrees(ITreeCells* trees) { m_Sources.Trees = trees; }
    // The ornamental items, made after the manager (null: none).
    void SetOrnamental(IOrnamentalCells* items) { m_Sources.Ornamental = items; }
    // Hands the regions of the visible cells to the ornamental items; false
    // without them.
    bool HandOrnamentalRegions(const CVisibleCellSet& cells);

    // Checkpoint source and line of the preload.
    static constexpr const char* kCheckpointSource = "Main/EDisplay/Src/ED_VisibleEntityManagerImpl";
    static constexpr int kCheckpointLine = 168;

    // Inspection.
    size_t GetObjectCount() const { return m_ObjectCount; }
    // Objects in the current half of a cell's list (1 .. 3).
    size_t GetListSize(int32_t column, int32_t row, int list) const;
    int32_t GetCellLastTurn(int32_t column, int32_t row) const { return m_Cells[CellIndex(column, row)].LastTurn; }
    int32_t GetSweepRow() const { return m_SweepRow; }
    uint32_t GetMainMask() const { return m_MainMask; }
    uint32_t GetIteratorFlags() const { return m_IteratorFlags; }

private:
    static constexpr int kLists = 3;
    struct SSlot {
        std::unique_ptr<IVisibleDisplayEntity> Object;
        int32_t Prev = -1, Next = -1;
        int32_t List = -1;  // (cell * 3 + list) * 2 + half
        uint32_t DisplayClass = 0;
        bool Explored = false;
    };
    struct SCell {
        int32_t LastTurn = -1;
        int32_t Stamp = -1;
        uint8_t Current[kLists] = {0, 0, 0};
        int32_t Heads[kLists][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    };

    static int32_t CellIndex(int32_t column, int32_t row) { return row * kEntityCells + column; }
    bool OnGrid(int32_t column, int32_t row) const {
        return column >= 0 && row >= 0 && column < m_CountX && row < m_CountY;
    }
    bool Flag(uint32_t bit) const;
    EGL::IEntityDisplayIterator* Iterator(int32_t column, int32_t row, uint32_t mask) const;
    void Link(int32_t slot, int32_t list);
    void Unlink(int32_t slot);
    void Release(int32_t slot);
    void Flip(int32_t cell, int list);
    void Fill(int32_t cell, int list, EGL::IEntityDisplayIterator* iterator);
    int Visibility(EGL::IEntityDisplay& entity, const SEntityTypeDisplay& type, float x, float y, int32_t slot,
                   bool& explored) const;
    bool SoldierVisible(EGL::IEntityDisplay& leader, int depth) const;
    int ExplorationAt(float x, float y) const;
    void Revalidate(int32_t cell, int list);
    void ResetCells();
    template <class F>
    void ForEachInHalf(int32_t cell, int list, int half, F&& f);
    template <class F>
    void ForEachObject(F&& f);

    SVisibleEntitySources m_Sources;
    int32_t m_CountX = 0, m_CountY = 0;
    std::vector<SSlot> m_Slots;
    std::array<SCell, kEntityCells * kEntityCells> m_Cells{};
    size_t m_ObjectCount = 0;
    int32_t m_FogMode = -1;
    int32_t m_Counter = 1;
    int32_t m_SweepRow = 0;
    uint32_t m_LastTurn = 0;
    bool m_TurnChanged = true;
    int32_t m_ObjectQuality = -1;
    uint32_t m_LightingVersion = 0;
    uint32_t m_OrnamentalVersion = 0;
    // The current update's choices.
    uint32_t m_Turn = 0;
    float m_Time = 0.0f;
    bool m_FogOfWar = true;
    bool m_Detail = false;
    uint32_t m_MainMask = kEntityMaskPlain;
    uint32_t m_IteratorFlags = 0;
};

}  // namespace ED
