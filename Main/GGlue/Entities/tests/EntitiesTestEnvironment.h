#pragma once
// The surroundings the entities props manager expects: a mounted Config
// tree and the ID managers that other props managers own (on-screen icons,
// goods and their categories, effect types, climate zones, formations).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Seasons/Climate.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Loading/IDListFile.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::Testing {

class COtherManagers {
public:
    // The seasons as the seasons' props manager registers them.
    COtherManagers() {
        uint32_t number = 1;
        for (const char* season : {"Winter", "Spring", "Summer", "Fall"}) m_Seasons.RegisterID(season, number++);
        EGL::CStaticFormationTypeID::GetList().ResolveAll();
        EGL::CStaticFormationOrientationStyleID::GetList().ResolveAll();
        EGL::CStaticHeroAbilityID::GetList().ResolveAll();
    }

    // Reads the climate zones when the mounted data has "Config\Climates.xml".
    void LoadClimates() {
        LoadIDListFileIfExists(&m_Zones, *Tw::GetFileSystemMgr(), "Config\\Climates.xml", "Climate");
        EGL::CStaticClimateZoneID::GetList().ResolveAll();
    }

    Tw::CIDManager m_Icons{EGL::kOnScreenIconsIDManagerKey};
    Tw::CIDManager m_Goods{EGL::kGoodsIDManagerKey};
    Tw::CIDManager m_Effects{EGL::kEffectTypesIDManagerKey};
    Tw::CIDManager m_Zones{EGL::kClimateZonesIDManagerKey};
    // Named by the building types (their military info and loot).
    Tw::CIDManager m_DamageClasses{EGL::kDamageClassesIDManagerKey};
    Tw::CIDManager m_Loot{EGL::kLootTypesIDManagerKey};
    // Named by the settlers' needs (the good categories they ask for).
    Tw::CIDManager m_GoodCategories{EGL::kGoodCategoriesIDManagerKey};
    // Named by the animal types (their inactive seasons).
    Tw::CIDManager m_Seasons{EGL::kSeasonsIDManagerKey};
    // Named by the leader and soldier types (their formations).
    Tw::CIDManager m_Formations{EGL::CStaticFormationTypeID::kIDManagerKey};
    Tw::CIDManager m_OrientationStyles{EGL::CStaticFormationOrientationStyleID::kIDManagerKey};
    // Named by the knights' abilities.
    Tw::CIDManager m_HeroAbilities{EGL::CStaticHeroAbilityID::kIDManagerKey};
};

}  // namespace GGlue::Testing
