#pragma once
// GGlue::CEntitiesPropsMgr: the entities props manager.  It owns the ID
// managers that entity type data refers to, reads the name lists of logic
// sounds, entity types, task lists and animation sets (LoadIDLists), then one
// file per entity type (LoadEntityTypes), and hands the logic props to the
// logic's EGL::CEntitiesProps and the display props to the display's
// ED::CEntitiesProps.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "EDisplay/Props/EntityProps.h"
#include "EGameLogic/Diagnostics/CheckData.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "GGlue/Anims/AnimationCache.h"
#include "GGlue/Entities/GlueEntityProps.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDGroupsEx;
class CIDManager;
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace GGlue {

// Keys of the global ID-manager table.
constexpr uint32_t kAnimationCategoriesIDManagerKey = 0xE2E1812Du;
constexpr uint32_t kAnimationSetsIDManagerKey = 0x56AF6ECDu;
constexpr uint32_t kEntityTypesIDManagerKey = 0x68D5322Du;
constexpr uint32_t kAnimationsIDManagerKey = 0xA0773D5Du;
constexpr uint32_t kModelsIDManagerKey = 0xC861F72Du;
constexpr uint32_t kDisplayEntitiesIDManagerKey = 0x80901C44u;
constexpr uint32_t kTaskListsIDManagerKey = 0x044356DDu;
constexpr uint32_t kUpgradeCategoriesIDManagerKey = 0x644B28E4u;
constexpr uint32_t kTreeModelsIDManagerKey = 0xF4AEB107u;
constexpr uint32_t kLogicSoundsIDManagerKey = 0xDBC9684Du;
constexpr uint32_t kSoundImpactTypesIDManagerKey = 0xFDEE1D25u;
constexpr uint32_t kSoundProjectileTypesIDManagerKey = 0x039528E5u;
constexpr uint32_t kBuildingBannerGroupsIDManagerKey = 0x5EECC394u;

// Source identifier of the start-up checkpoints of LoadEntityTypes.
extern const char* const g_EntitiesPropsMgrCheckpointSource;  // "Main/GGlue/Src/GGlue_EntitiesPropsMgr"
constexpr int32_t kCheckpointBeforeTypes = 404;  // before types 1, 51, 101, ...
constexpr int32_t kCheckpointAfterTypes = 411;

extern const char* const g_EntitiesFileName;         // "Config\Entities.xml"
extern const char* const g_BuildingBannersFileName;  // "Config\BuildingBanners.xml"
extern const char* const g_EntityTypeFolder;         // "Config\Entities\"

class IEntitiesPropsMgr : public ECore::ICheckData {
public:
    ~IEntitiesPropsMgr() override = default;
    // CheckData (the ICheckData operation): checks every entity type, true.
    virtual void LoadIDLists(bool keepEntityIDsOpen) = 0;
    virtual bool LoadEntityTypes() = 0;
    virtual void Delete() = 0;
    virtual bool HasLogicProps(uint32_t typeId) const = 0;
    virtual const EGL::CEntityProps* GetLogicProps(uint32_t typeId) const = 0;
    virtual void Reserved() {}
    virtual uint32_t LoadEntityTypeFile(const Tw::CStr& path, const Tw::CStr& name) = 0;
    virtual Tw::CIDManager* GetEntityTypeIDManager() const = 0;
    virtual Tw::CIDManager* GetModelIDManager() const = 0;
    virtual Tw::CIDManager* GetAnimSetIDManager() const = 0;
    virtual Tw::CIDManager* GetModelIDManager2() const = 0;
    virtual Tw::CIDManager* GetAnimationIDManager() const = 0;
    virtual Tw::CIDManager* GetDisplayEntitiesIDManager() const = 0;
    virtual Tw::CIDGroupsEx* GetBuildingBannerGroups() const = 0;
    virtual EGL::CEntitiesProps* GetLogicEntitiesProps() = 0;
    virtual ED::CEntitiesProps* GetDisplayEntitiesProps() = 0;
    // Reads the animation cache, numbering the animations in the animation
    // ID manager.
    virtual void LoadAnimations(CAnimCache& cache) = 0;
    virtual Tw::CIDManager* GetEntityCategoryIDManager() const = 0;
    virtual Tw::CIDManager* GetAnimCategoryIDManager() const = 0;
    virtual Tw::CIDManager* GetTaskListIDManager() const = 0;
    virtual Tw::CIDManager* GetArmorClassIDManager() const = 0;
    virtual uint32_t LoadEntityType(const Tw::CStr& name) = 0;
};

class CEntitiesPropsMgr final : public IEntitiesPropsMgr {
public:
    // Creates and publishes the ID managers; reads "Config\EntityCategories.xml"
    // (through the process-wide file system) into the locked categories.
    CEntitiesPropsMgr();
    CEntitiesPropsMgr(const CEntitiesPropsMgr&) = delete;
    CEntitiesPropsMgr& operator=(const CEntitiesPropsMgr&) = delete;
    ~CEntitiesPropsMgr() override;

    bool CheckData(const char* context) override;
    using ECore::ICheckData::CheckData;
    bool CheckData() { return CheckData(nullptr); }

    // Sound\LogicSounds(Ex), Entities(Ex) (then the lock unless
    // keepEntityIDsOpen), TLList(Ex), AnimSets(Ex); each extension only when
    // it exists.
    void LoadIDLists(bool keepEntityIDsOpen) override;
    // The banner groups, every type file in ID order, then the
    // entities-wide props of "Config\Entities.xml"; answers CheckData().
    bool LoadEntityTypes() override;
    void Delete() override { delete this; }
    bool HasLogicProps(uint32_t typeId) const override;
    // Never null: an ID without props answers a shared default object, read
    // only and with its derived values computed.
    const EGL::CEntityProps* GetLogicProps(uint32_t typeId) const override;
    // Reads the file into the type of that name (registering the name).
    uint32_t LoadEntityTypeFile(const Tw::CStr& path, const Tw::CStr& name) override;
    Tw::CIDManager* GetEntityTypeIDManager() const override { return m_EntityTypes.get(); }
    Tw::CIDManager* GetModelIDManager() const override { return m_Models.get(); }
    Tw::CIDManager* GetAnimSetIDManager() const override { return m_AnimSets.get(); }
    Tw::CIDManager* GetModelIDManager2() const override { return m_Models.get(); }
    Tw::CIDManager* GetAnimationIDManager() const override { return m_Animations.get(); }
    Tw::CIDManager* GetDisplayEntitiesIDManager() const override { return m_DisplayEntities.get(); }
    Tw::CIDGroupsEx* GetBuildingBannerGroups() const override { return m_BannerGroups; }
    EGL::CEntitiesProps* GetLogicEntitiesProps() override { return &m_LogicProps; }
    ED::CEntitiesProps* GetDisplayEntitiesProps() override { return &m_DisplayProps; }
    void LoadAnimations(CAnimCache& cache) override;
    Tw::CIDManager* GetEntityCategoryIDManager() const override { return m_EntityCategories; }
    Tw::CIDManager* GetAnimCategoryIDManager() const override { return m_AnimCategories.get(); }
    Tw::CIDManager* GetTaskListIDManager() const override { return m_TaskLists.get(); }
    Tw::CIDManager* GetArmorClassIDManager() const override { return m_ArmorClasses.get(); }
    // Reads the type file of a known name again.
    uint32_t LoadEntityType(const Tw::CStr& name) override;

    Tw::CIDManager* GetUpgradeCategoryIDManager() const { return m_UpgradeCategories.get(); }
    Tw::CIDManager* GetLogicSoundIDManager() const { return m_LogicSounds.get(); }
    Tw::CIDManager* GetTreeModelIDManager() const { return m_TreeModels.get(); }
    Tw::CIDManager* GetBuildingBannerStates() const { return m_BannerStates.get(); }

    // The record of a type, or an empty record for an ID outside the table.
    const CGlueEntityProps& GetTypeRecord(uint32_t typeId) const;
    uint32_t GetTypeTableSize() const { return static_cast<uint32_t>(m_Types.size()); }

    // The manager's member table: `Logic` (the logic entities props) and
    // `Display` (the display entities props), both optional.
    void SerializeMembers(Tw::ISerializer* serializer);

private:
    void GrowTables(uint32_t count);
    // Reads type file path into a fresh record of typeId and attaches it;
    // the type's earlier parts are kept alive until the manager goes (other
    // objects may still point at them).
    void ReadTypeFile(uint32_t typeId, const Tw::CStr& path);
    // The same with the file's reader from open (which throws what opening
    // the file threw).
    void ReadTypeFile(uint32_t typeId, const Tw::CStr& path,
                      const std::function<std::unique_ptr<Tw::ISerializationReader>()>& open);
    void Attach(CGlueEntityProps& record);

    std::unique_ptr<Tw::CIDManager> m_AnimCategories;
    std::unique_ptr<Tw::CIDManager> m_AnimSets;
    Tw::CIDManager* m_EntityCategories = nullptr;  // process-wide, deleted with the manager
    std::unique_ptr<Tw::CIDManager> m_EntityTypes;
    std::unique_ptr<Tw::CIDManager> m_Animations;
    std::unique_ptr<Tw::CIDManager> m_Models;
    std::unique_ptr<Tw::CIDManager> m_DisplayEntities;
    std::unique_ptr<Tw::CIDManager> m_TaskLists;
    std::unique_ptr<Tw::CIDManager> m_UpgradeCategories;
    std::unique_ptr<Tw::CIDManager> m_LogicFurther;
    std::unique_ptr<Tw::CIDManager> m_BannerStates;
    std::unique_ptr<Tw::CIDManager> m_StaticIDList;
    std::unique_ptr<Tw::CIDManager> m_ArmorClasses;
    std::unique_ptr<Tw::CIDManager> m_TreeModels;
    std::unique_ptr<Tw::CIDManager> m_LogicSounds;
    std::unique_ptr<Tw::CIDManager> m_SoundImpactTypes;
    std::unique_ptr<Tw::CIDManager> m_SoundProjectileTypes;
    std::unique_ptr<Tw::CIDManager> m_FacialActors;  // null: another's names are in use
    Tw::CIDGroupsEx* m_BannerGroups = nullptr;
    EGL::CEntitiesProps m_LogicProps;
    ED::CEntitiesProps m_DisplayProps;
    std::vector<CGlueEntityProps> m_Types;
    std::vector<CGlueEntityProps> m_Retired;
};

// Null when the allocation fails; other failures (a missing or malformed
// "Config\EntityCategories.xml") throw.
IEntitiesPropsMgr* CreateEntitiesPropsMgr();

// Process-wide accessors of the manager's ID managers (null while no
// manager exists).
Tw::CIDManager* GetAnimationCategoryIDManager();
Tw::CIDManager* GetAnimSetIDManager();
Tw::CIDManager* GetEntityTypeIDManager();
Tw::CIDManager* GetAnimationIDManager();
Tw::CIDManager* GetModelIDManager();
Tw::CIDManager* GetDisplayEntitiesIDManager();
Tw::CIDManager* GetTaskListIDManager();
Tw::CIDManager* GetUpgradeCategoryIDManager();
Tw::CIDManager* GetLogicEntitiesFurtherIDManager();
Tw::CIDManager* GetStaticIDListManager();
Tw::CIDManager* GetArmorClassIDManager();
Tw::CIDManager* GetTreeModelIDManager();
Tw::CIDManager* GetLogicSoundIDManager();
Tw::CIDManager* GetSoundImpactTypeIDManager();
Tw::CIDManager* GetSoundProjectileTypeIDManager();

}  // namespace GGlue
