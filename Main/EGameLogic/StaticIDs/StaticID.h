#pragma once
// Static IDs: process-wide objects created at start-up from a name that name
// an entry of an ID manager and hold its number.
//
// Two families:
// - looked-up static IDs name entries that the type files define; Resolve()
//   takes the number the ID manager has for the name, 0 when the name (or the
//   manager) is missing;
// - fixed static IDs carry their number from construction; Resolve()
//   registers the name with that number as the requested number (0: the
//   manager's next free number, while the static keeps reading 0).
//
// Each class keeps its entries in one list (a singleton created on first
// use, so it exists before the first static of its class); entries are put
// at the head, so ResolveAll() walks them in the reverse order of their
// construction.  Code reads GetID() (or converts the object to uint32_t) only
// after the class's list has been resolved.
//
// Where the number comes from:
//   CStaticEntityTypeID, CStaticEffectTypeID, CStaticTaskListID,
//   CStaticGoodCategoryID, CStaticGoodTypeID: the ID manager handed over
//     with SetIDManager (the game logic hands its managers over before it
//     resolves these lists);
//   CStaticEntityCategoryID: the "EntityCategories" manager
//     (GetEntityCategoriesManager, EntityCategories.h);
//   CStaticSeasonID, CStaticClimateZoneID, CStaticAnimationCategoryID: the
//     manager registered under their key (nothing happens without one);
//   the fixed family: the manager registered under their key (nothing
//     happens without one).

#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
}

namespace EGL {

class CStaticListEx;

class CStaticEntry {
public:
    CStaticEntry(const CStaticEntry&) = delete;
    CStaticEntry& operator=(const CStaticEntry&) = delete;

    virtual void Resolve() = 0;

    uint32_t GetID() const { return m_ID; }
    operator uint32_t() const { return m_ID; }  // NOLINT: read like the number it stands for
    const Tw::CStr& GetName() const { return m_Name; }
    CStaticEntry* GetNext() const { return m_Next; }

protected:
    // Copies the name and puts the entry at the head of list.
    CStaticEntry(CStaticListEx& list, const char* name, uint32_t id);
    // Static IDs live until the process ends; an entry with a shorter life
    // (a test's local object) leaves its list when it goes.
    ~CStaticEntry();

    uint32_t m_ID = 0;
    Tw::CStr m_Name;

private:
    friend class CStaticListEx;
    CStaticEntry* m_Next = nullptr;
    CStaticListEx* m_List = nullptr;
};

class CStaticListEx {
public:
    CStaticListEx() = default;
    CStaticListEx(const CStaticListEx&) = delete;
    CStaticListEx& operator=(const CStaticListEx&) = delete;

    // Puts a non-null entry at the head.
    virtual void Add(CStaticEntry* entry);
    // Resolve() on every entry from the head on.
    virtual void ResolveAll();

    virtual ~CStaticListEx() = default;

    CStaticEntry* GetHead() const { return m_Head; }
    void Remove(CStaticEntry* entry);

private:
    CStaticEntry* m_Head = nullptr;
};

// Looked-up statics whose ID manager is handed over by its owner.
#define EGL_DECLARE_STATIC_ID_BY_MANAGER(ClassName)                \
    class ClassName final : public CStaticEntry {                   \
    public:                                                         \
        explicit ClassName(const char* name);                       \
        void Resolve() override;                                    \
        static CStaticListEx& GetList();                            \
        static void SetIDManager(Tw::CIDManager* manager);          \
        static Tw::CIDManager* GetIDManager();                      \
    }

// Statics whose ID manager is found by its key in the global table.
#define EGL_DECLARE_STATIC_ID_BY_KEY(ClassName, KeyValue, Fixed)                 \
    class ClassName final : public CStaticEntry {                                 \
    public:                                                                       \
        static constexpr uint32_t kIDManagerKey = KeyValue;                       \
        static constexpr bool kFixed = Fixed;                                     \
        explicit ClassName(const char* name, uint32_t id = 0);                    \
        void Resolve() override;                                                  \
        static CStaticListEx& GetList();                                          \
    }

// Looked-up family.
EGL_DECLARE_STATIC_ID_BY_MANAGER(CStaticEntityTypeID);
EGL_DECLARE_STATIC_ID_BY_MANAGER(CStaticEffectTypeID);
EGL_DECLARE_STATIC_ID_BY_MANAGER(CStaticTaskListID);
EGL_DECLARE_STATIC_ID_BY_MANAGER(CStaticGoodCategoryID);
EGL_DECLARE_STATIC_ID_BY_MANAGER(CStaticGoodTypeID);

class CStaticEntityCategoryID final : public CStaticEntry {
public:
    explicit CStaticEntityCategoryID(const char* name);
    void Resolve() override;
    static CStaticListEx& GetList();
};

// For the looked-up classes below the id argument is ignored (they read 0
// until resolved).
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticSeasonID, 0x54670157u, false);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticClimateZoneID, 0x8D9985CDu, false);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticAnimationCategoryID, 0xE2E1812Du, false);

// Fixed family.
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticArmorClassID, 0xCA5C34FDu, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticHeroAbilityID, 0xC8B72CBDu, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticAttachmentTypeID, 0xFAEF7D2Du, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticPlacementStateID, 0x5BC5E255u, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticHistoryTaskTypeID, 0xA7159DFDu, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticHistoryTaskFailureID, 0xFBDD050Du, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticHistoryIdleReasonID, 0x603B81CDu, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticHistoryFleeReasonID, 0x477FA88Du, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticLoggerTaskID, 0x5D3FBE55u, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticNeedID, 0x2EC2AC65u, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticFormationTypeID, 0xEC745A95u, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticFormationOrientationStyleID, 0x62D8F9B5u, true);
EGL_DECLARE_STATIC_ID_BY_KEY(CStaticLootID, 0x4EDA3F05u, true);

#undef EGL_DECLARE_STATIC_ID_BY_MANAGER
#undef EGL_DECLARE_STATIC_ID_BY_KEY

// Keys of the two managers made here for the entities props manager.
constexpr uint32_t kArmorClassIDManagerKey = CStaticArmorClassID::kIDManagerKey;
constexpr uint32_t kEmptyStaticIDListManagerKey = 0xD6C975DDu;

// Creates the armour-class ID manager (registered under 0xCA5C34FD) and
// resolves the armour-class list into it.  The caller owns the result.
Tw::CIDManager* CreateArmorClassIDManager();
// Creates the ID manager registered under 0xD6C975DD, whose static list has
// no entries, and resolves that list.  The caller owns the result.
Tw::CIDManager* CreateEmptyStaticIDListManager();

// The static IDs that the type-property code defines.
extern CStaticClimateZoneID CLIMATE_ZONE_GENERIC;  // "Generic": fallback zone of climate-zone models

extern CStaticArmorClassID ARMOR_CLASS_NONE;           // "ArmorClassNone" 1
extern CStaticArmorClassID ARMOR_CLASS_JERKIN;         // "ArmorClassJerkin" 2
extern CStaticArmorClassID ARMOR_CLASS_LEATHER;        // "ArmorClassLeather" 3
extern CStaticArmorClassID ARMOR_CLASS_IRON;           // "ArmorClassIron" 4
extern CStaticArmorClassID ARMOR_CLASS_FORTIFICATION;  // "ArmorClassFortification" 5
extern CStaticArmorClassID ARMOR_CLASS_HERO;           // "ArmorClassHero" 6
extern CStaticArmorClassID ARMOR_CLASS_FUR;            // "ArmorClassFur" 7

extern CStaticFormationTypeID FORMATION_TYPE_NULL;     // "__Null__" 0
extern CStaticFormationTypeID FORMATION_TYPE_DYNAMIC;  // "__Dynamic__" 1

extern CStaticFormationOrientationStyleID FORMATION_ORIENTATION_FREE;  // "OrientationFree" 0
extern CStaticFormationOrientationStyleID FORMATION_ORIENTATION_SLOT;  // "OrientationSlot" 1

extern CStaticLootID LOOT_NONE;            // "None" 0
extern CStaticLootID LOOT_INFO_CASTLE;     // "InfoCastle" 1
extern CStaticLootID LOOT_INFO_CATHEDRAL;  // "InfoCathedral" 2
extern CStaticLootID LOOT_TRIGGER;         // "Trigger" 3
extern CStaticLootID LOOT_GOLD;            // "Gold" 4

}  // namespace EGL
