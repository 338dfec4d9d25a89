#pragma once
// What the tests of the sample game data share: where the data lies, the two
// tables beside the tests (the names the system looks up, the classes the data
// may name), a walk over the data's XML files, and a load of the whole data
// set in which every ID manager is locked as soon as the files that define
// its names have been read.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/Technologies.h"
#include "GGlue/Anims/AnimationCache.h"
#include "GGlue/OnScreenIcons/OnScreenIconManager.h"

namespace Tw {
class CIDManager;
struct SXmlNode;
}  // namespace Tw

namespace EGL {
class CGameLogic;
class CLogicProperties;
}

namespace GGlue {
class CGluePropsMgr;
class IAnimsPropsMgr;
class IDamageClassPropsMgr;
class IEffectsPropsMgr;
class IEntitiesPropsMgr;
class IFestivalsPropsMgr;
class IGlueWaterPropsMgr;
class IGoodsPropsMgr;
class ISeasonsHandlerPropsMgr;
class ITaskCategoryMgr;
class ITerrainPropsMgr;
}  // namespace GGlue

namespace GGlue::SampleData {

// One line of LookedUpNames.csv.
struct SLookedUpName {
    std::string kind;
    std::string name;
    std::string lookup;   // static, constant, by-name or fixed
    std::string detail;   // the number of a fixed name, the argument class of a task type
    std::string omitted;  // why the data leaves the name out; empty: it must be defined
};
std::vector<SLookedUpName> ReadLookedUpNames();

// One line of DataClasses.csv.
struct SDataClass {
    std::string name;
    uint32_t identifier = 0;
    std::string kind;
    std::string base;
    std::string needs;
};
std::map<std::string, SDataClass> ReadDataClasses();

// Calls visit for every XML file of the type data below the folder with its
// path relative to the folder ('/' separators) and its root element.  The
// map folders in its "maps" folder are no type data (the map load and its
// tests check them) and are left out.
void ForEachXmlFile(const std::string& folder,
                    const std::function<void(const std::string& path, const Tw::SXmlNode& root)>& visit);
// The same for one file of the folder (its relative path; "" for all).
void ForEachXmlFile(const std::string& folder, const std::string& onlyFile,
                    const std::function<void(const std::string& path, const Tw::SXmlNode& root)>& visit);

// The text of a leaf element, or "" for an element with children or none.
std::string LeafText(const Tw::SXmlNode& element);

// A category of an animation set, as the game logic reads the set's file.
struct SAnimSetCategory {
    uint32_t name = 0;       // animation category
    uint32_t animation = 0;  // its fixed animation
    struct SRandom {
        uint32_t animation = 0;
        uint32_t rank = 1;
        uint32_t minCityReputationIndex = 0;
    };
    std::vector<SRandom> randoms;
};

// A month of a climate zone, as the seasons read the zone's file.
struct SClimateMonth {
    uint32_t season = 0;
    int32_t temperature = 20;
    float precipitationProbability = 0.0f;
    bool precipitationSnow = false;
    bool waterFreeze = false;
    float waterRegenerationFactor = 1.0f;
    float precipitationHeaviness = 1.0f;
    std::vector<uint32_t> goodTypesNotGrowing;
    bool shallowWaterFloods = false;
};

// Loads the data set of a folder (mounted into the file-system manager for the
// object's life), including the animation sets and climates that the game
// logic reads: every file that defines names is read before the files
// that use them, and each ID manager is locked as soon as its names are
// defined, so a reference to a name that no file defines fails with the ID
// manager's locked-manager exception.  Entity types whose logic props class
// the class factory does not know yet are read once more as their
// EGL::CEntityProps part (and effects as their EGL::CEffectProps part), so
// the names in that part are checked too.
class CLockedDataLoad {
public:
    explicit CLockedDataLoad(const std::string& folder);
    ~CLockedDataLoad();
    CLockedDataLoad(const CLockedDataLoad&) = delete;
    CLockedDataLoad& operator=(const CLockedDataLoad&) = delete;

    // Throws what the readers throw.
    void Load();

    // The ID manager that holds the names of a kind of LookedUpNames.csv, or
    // null for a kind without one.
    Tw::CIDManager* Manager(const std::string& kind) const;
    // The names the data defines for a kind of the references check (the
    // managers' names, and for kinds no loader reads yet the names their
    // defining files list).
    const std::set<std::string>& Names(const std::string& kind);

    IEntitiesPropsMgr& Entities() const { return *m_Entities; }
    IGoodsPropsMgr& Goods() const { return *m_Goods; }
    IAnimsPropsMgr& Anims() const { return *m_Anims; }
    IFestivalsPropsMgr& Festivals() const { return *m_Festivals; }
    const EGL::CLogicProperties& Logic() const { return *m_Logic; }
    // The files the game logic reads when it is created: every set of
    // AnimSets.xml and every zone of Climates.xml.
    const std::map<std::string, std::vector<SAnimSetCategory>>& AnimSets() const { return m_AnimSets; }
    const std::map<std::string, std::vector<SClimateMonth>>& Climates() const { return m_Climates; }
    // The animation cache's item of an animation (a default item outside it).
    const ED::CAnimCacheItem& AnimationCacheItem(uint32_t animation) const;
    // The EGL::CEntityProps part of a type's logic props, read from its file.
    const EGL::CEntityProps& LogicPart(uint32_t type) const;

private:
    std::string m_Folder;
    std::unique_ptr<Tw::CIDManager> m_Territories;
    std::unique_ptr<Tw::CIDManager> m_Needs;
    std::unique_ptr<Tw::CIDManager> m_Loot;
    std::unique_ptr<Tw::CIDManager> m_FormationTypes;
    std::unique_ptr<Tw::CIDManager> m_OrientationStyles;
    std::unique_ptr<Tw::CIDManager> m_HeroAbilities;
    std::unique_ptr<Tw::CIDManager> m_IconIDs;
    GGUI::COnScreenIconManager m_Icons;
    std::unique_ptr<IEntitiesPropsMgr> m_Entities;
    std::unique_ptr<ISeasonsHandlerPropsMgr> m_Seasons;
    std::unique_ptr<IEffectsPropsMgr> m_Effects;
    std::unique_ptr<IGoodsPropsMgr> m_Goods;
    std::unique_ptr<ITaskCategoryMgr> m_TaskCategories;
    std::unique_ptr<IDamageClassPropsMgr> m_DamageClasses;
    std::unique_ptr<ITerrainPropsMgr> m_Terrain;
    std::unique_ptr<IGlueWaterPropsMgr> m_Water;
    std::unique_ptr<IFestivalsPropsMgr> m_Festivals;
    std::unique_ptr<IAnimsPropsMgr> m_Anims;
    CAnimCache m_Cache;
    std::vector<std::unique_ptr<EGL::CEntityProps>> m_LogicParts;
    std::unique_ptr<EGL::CLogicProperties> m_Logic;
    std::unique_ptr<EGL::CTechnologyCategories> m_TechnologyCategories;
    std::unique_ptr<EGL::CTechnologyTable> m_Technologies;
    std::map<std::string, std::vector<SAnimSetCategory>> m_AnimSets;
    std::map<std::string, std::vector<SClimateMonth>> m_Climates;
    std::map<std::string, std::set<std::string>> m_Names;
};

// Loads data, answering the loader's message as the failure.
::testing::AssertionResult LoadsWithLockedManagers(CLockedDataLoad& data);

// Mounts the sample data's shared folder as the only folder of the file
// system, loads every type file into typeData and makes a game logic over
// it (null when none could be made).  The caller destroys the logic and
// unmounts the folder.
EGL::CGameLogic* CreateSampleDataLogic(GGlue::CGluePropsMgr& typeData);

}  // namespace GGlue::SampleData
