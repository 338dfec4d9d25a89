/*
 * Ties named objects to the numbers kept in ID managers. Constructing an entry only links it into
 * the list of its class; a later ResolveAll walks that list, and each entry then either fetches
 * its number from a manager or registers its own there. One macro generates classes that use a
 * manager pointer set beforehand, the other generates classes that find their manager by key. The
 * objects at the end are such entries, so they join their lists during static initialization,
 * before their managers have to exist.
 */
#include "EGameLogic/StaticIDs/StaticID.h"

#include "EGameLogic/Props/EntityCategories.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

// ---------------------------------------------------------------------------
// Entries and lists

CStaticEntry::CStaticEntry(CStaticListEx& list, const char* name, uint32_t id) : m_ID(id), m_Name(name) {
    // The derived object isn't built yet at this point, so Add must not call Resolve, which is
    // still pure virtual here.
    list.Add(this);
}

CStaticEntry::~CStaticEntry() {
    if (m_List != nullptr) m_List->Remove(this);
}

void CStaticListEx::Add(CStaticEntry* entry) {
    if (entry == nullptr) return;
    // An entry has a single m_Next, so linking it into a second list while it is still in the
    // first would cut off the rest of the first. Adding it again to the same list moves it to the
    // head.
    if (entry->m_List != nullptr) entry->m_List->Remove(entry);
    entry->m_Next = m_Head;
    entry->m_List = this;
    m_Head = entry;
}

void CStaticListEx::ResolveAll() {
    // The next pointer is read after Resolve returns, so Resolve must not take its own entry off
    // the list: Remove clears m_Next and the walk would stop there.
    for (CStaticEntry* entry = m_Head; entry != nullptr; entry = entry->m_Next) entry->Resolve();
}

void CStaticListEx::Remove(CStaticEntry* entry) {
    // The variable link points at the pointer that leads to the current entry, either m_Head or
    // the predecessor's m_Next, so the head needs no special case. With A, B, C in the list,
    // removing B writes C into A's m_Next. An entry that isn't in the list changes nothing.
    for (CStaticEntry** link = &m_Head; *link != nullptr; link = &(*link)->m_Next) {
        if (*link == entry) {
            *link = entry->m_Next;
            entry->m_Next = nullptr;
            entry->m_List = nullptr;
            return;
        }
    }
}

namespace {

// The lists outlive every static entry: they are never destroyed.
template <class Tag>
CStaticListEx& ListOf() {
    // Each Tag has its own instantiation and so its own list; the entry classes pass themselves as
    // the tag.
    static CStaticListEx* list = new CStaticListEx;
    return *list;
}

uint32_t LookUp(const Tw::CIDManager* manager, const Tw::CStr& name) {
    return manager != nullptr ? manager->GetIDByName(name) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Looked-up family with a handed-over manager

#define EGL_DEFINE_STATIC_ID_BY_MANAGER(ClassName)                                              \
    namespace {                                                                                  \
    Tw::CIDManager* g_Source##ClassName = nullptr;                                               \
    }                                                                                            \
    ClassName::ClassName(const char* name) : CStaticEntry(GetList(), name, 0) {}                 \
    void ClassName::Resolve() { m_ID = LookUp(g_Source##ClassName, m_Name); }                    \
    CStaticListEx& ClassName::GetList() { return ListOf<ClassName>(); }                          \
    void ClassName::SetIDManager(Tw::CIDManager* manager) { g_Source##ClassName = manager; }     \
    Tw::CIDManager* ClassName::GetIDManager() { return g_Source##ClassName; }

// Each class gets its own manager pointer. Handing over another manager changes no number until
// the list is resolved again, and resolving with a null pointer sets the numbers back to 0.
EGL_DEFINE_STATIC_ID_BY_MANAGER(CStaticEntityTypeID)
EGL_DEFINE_STATIC_ID_BY_MANAGER(CStaticEffectTypeID)
EGL_DEFINE_STATIC_ID_BY_MANAGER(CStaticTaskListID)
EGL_DEFINE_STATIC_ID_BY_MANAGER(CStaticGoodCategoryID)
EGL_DEFINE_STATIC_ID_BY_MANAGER(CStaticGoodTypeID)

#undef EGL_DEFINE_STATIC_ID_BY_MANAGER

CStaticEntityCategoryID::CStaticEntityCategoryID(const char* name) : CStaticEntry(GetList(), name, 0) {}
// The manager is asked for on each call, so this class needs no SetIDManager step.
void CStaticEntityCategoryID::Resolve() { m_ID = LookUp(GetEntityCategoriesManager(), m_Name); }
CStaticListEx& CStaticEntityCategoryID::GetList() { return ListOf<CStaticEntityCategoryID>(); }

// ---------------------------------------------------------------------------
// Classes whose manager is found by key

#define EGL_DEFINE_STATIC_ID_BY_KEY(ClassName)                                                   \
    ClassName::ClassName(const char* name, uint32_t id) : CStaticEntry(GetList(), name, kFixed ? id : 0) {} \
    CStaticListEx& ClassName::GetList() { return ListOf<ClassName>(); }                          \
    void ClassName::Resolve() {                                                                  \
        Tw::CIDManager* manager = Tw::GetIDManagerByKey(kIDManagerKey);                          \
        if (manager == nullptr) return;                                                          \
        if constexpr (kFixed) {                                                                  \
            manager->RegisterID(m_Name, m_ID);                                                   \
        } else {                                                                                 \
            m_ID = manager->GetIDByName(m_Name);                                                 \
        }                                                                                        \
    }

// The constant kFixed picks the branch at compile time. Without a manager, Resolve returns early
// and keeps the number it had, unlike the classes above, which fall back to 0. The fixed branch
// ignores what RegisterID returns, so m_ID stays as constructed.
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticSeasonID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticClimateZoneID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticAnimationCategoryID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticArmorClassID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticHeroAbilityID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticAttachmentTypeID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticPlacementStateID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticHistoryTaskTypeID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticHistoryTaskFailureID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticHistoryIdleReasonID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticHistoryFleeReasonID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticLoggerTaskID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticNeedID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticFormationTypeID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticFormationOrientationStyleID)
EGL_DEFINE_STATIC_ID_BY_KEY(CStaticLootID)

#undef EGL_DEFINE_STATIC_ID_BY_KEY

// ---------------------------------------------------------------------------
// Managers made for the entities props manager

namespace {
// Serves only as the tag of a list that no entry class uses.
struct SEmptyStaticListTag {};
}  // namespace

Tw::CIDManager* CreateArmorClassIDManager() {
    auto* manager = new Tw::CIDManager(kArmorClassIDManagerKey);
    try {
        // The entries find the manager by its key, not through this pointer, so it has to be
        // registered before this call; otherwise each Resolve would return without registering its
        // name.
        CStaticArmorClassID::GetList().ResolveAll();
    } catch (...) {
        // The caller has no pointer yet, so nobody else could free the manager when an entry
        // throws.
        delete manager;
        throw;
    }
    return manager;
}

Tw::CIDManager* CreateEmptyStaticIDListManager() {
    auto* manager = new Tw::CIDManager(kEmptyStaticIDListManagerKey);
    ListOf<SEmptyStaticListTag>().ResolveAll();
    return manager;
}

// ---------------------------------------------------------------------------
// The static IDs of the type-property code

CStaticClimateZoneID CLIMATE_ZONE_GENERIC("Generic");

// Entries resolve from the last to the first, so among these seven Fur registers before None. The
// explicit numbers keep the result independent of that order.
CStaticArmorClassID ARMOR_CLASS_NONE("ArmorClassNone", 1);
CStaticArmorClassID ARMOR_CLASS_JERKIN("ArmorClassJerkin", 2);
CStaticArmorClassID ARMOR_CLASS_LEATHER("ArmorClassLeather", 3);
CStaticArmorClassID ARMOR_CLASS_IRON("ArmorClassIron", 4);
CStaticArmorClassID ARMOR_CLASS_FORTIFICATION("ArmorClassFortification", 5);
CStaticArmorClassID ARMOR_CLASS_HERO("ArmorClassHero", 6);
CStaticArmorClassID ARMOR_CLASS_FUR("ArmorClassFur", 7);

// Number 0 lets the manager choose. Being defined first, this entry resolves after "__Dynamic__",
// which has by then asked for 1; in the opposite order the free number chosen here could be that
// 1.
CStaticFormationTypeID FORMATION_TYPE_NULL("__Null__", 0);
CStaticFormationTypeID FORMATION_TYPE_DYNAMIC("__Dynamic__", 1);

// Defined before its neighbour for the same reason: the entry with 0 has to resolve last.
CStaticFormationOrientationStyleID FORMATION_ORIENTATION_FREE("OrientationFree", 0);
CStaticFormationOrientationStyleID FORMATION_ORIENTATION_SLOT("OrientationSlot", 1);

// Resolves after the four below have requested 4, 3, 2 and 1, so keep it first when adding loot
// entries.
CStaticLootID LOOT_NONE("None", 0);
CStaticLootID LOOT_INFO_CASTLE("InfoCastle", 1);
CStaticLootID LOOT_INFO_CATHEDRAL("InfoCathedral", 2);
CStaticLootID LOOT_TRIGGER("Trigger", 3);
CStaticLootID LOOT_GOLD("Gold", 4);

}  // namespace EGL
