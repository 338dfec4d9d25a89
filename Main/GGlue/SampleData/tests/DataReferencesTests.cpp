// Every name that an element of the game data refers to is a name the data
// defines, whoever reads the element: also the members of props classes that
// are not built yet and the files no loader reads yet (animation sets, task
// lists, climates).  Each element that holds a name is classified in the
// table below; an element holding a name that the table does not know fails,
// so a new kind of reference cannot slip past.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Xml/XmlDocument.h"

#include <unistd.h>

namespace {

using namespace GGlue::SampleData;
using GGlue::Testing::SampleSharedDataFolder;

// path: the element's name, or its parent's and its own ("Parent/Element");
// a path of "*TL" matches every element whose name ends in "TL".  kind: the
// kind of name it holds, or "free" for names no file defines (models,
// textures, upgrade categories, enumeration texts, class names).
struct SReferenceRule {
    const char* path;
    const char* kind;
};

const SReferenceRule kReferenceRules[] = {
    // Goods and good categories.
    {"GoodType", "good"},
    {"AnimationGood", "good"},
    {"AlarmRepairMaterial", "good"},
    {"AmmunitionType", "good"},
    {"BuffGoodType", "good"},
    {"Task/Good", "good"},
    {"FireAlarmGood", "good"},
    {"RepairAlarmGood", "good"},
    {"WealthGoodUsedForBuildingLights", "good"},
    {"WaterType", "good"},
    {"RequiredResourceType", "good"},
    {"GoodCategory", "good-category"},
    {"FoodGoodCategory", "good-category"},
    {"MedicineGoodCatgory", "good-category"},
    // Entity types.
    {"Entity", "entity-type"},
    {"EntityType", "entity-type"},
    {"DoodadEntity", "entity-type"},
    {"PerformingEntertainerType", "entity-type"},
    {"ReplacementType", "entity-type"},
    {"TargetTypes/TargetType", "entity-type"},
    {"Worker", "entity-type"},
    {"WorkBuilding", "entity-type"},
    {"TurretType", "entity-type"},
    {"FirstTurretType", "entity-type"},
    {"SecondTurretType", "entity-type"},
    {"DestroyedTypeID", "entity-type"},
    {"DeadEntity", "entity-type"},
    {"SpawnTypes/SpawnType", "entity-type"},
    {"EndSegmentTerrainType", "entity-type"},
    {"EndSegmentWaterType", "entity-type"},
    {"RubbleDoodad", "entity-type"},
    {"TradingGoodsGathererType", "entity-type"},
    {"ConstructionSite", "entity-type"},
    {"SlotType", "entity-type"},
    {"FarmType", "entity-type"},
    {"BuildOn", "entity-type"},
    {"PastureType", "entity-type"},
    {"SoldierType", "entity-type"},
    {"Engine", "entity-type"},
    {"ProducedUnitType", "entity-type"},
    {"TaxCollectorType", "entity-type"},
    {"ShallowWaterResourceType", "entity-type"},
    {"SpouseType", "entity-type"},
    {"FirstBuilding", "entity-type"},
    {"TopEntityType", "entity-type"},
    {"ReplacingEntityType", "entity-type"},
    {"*CartType", "entity-type"},
    {"Familiar/With", "entity-type"},
    {"DestinationEntityType", "entity-type"},
    {"Actor/Type", "entity-type"},
    {"AnimalType", "entity-type"},
    {"CreateOnCompletionWeaponType", "entity-type"},
    {"DeliverWorkerType", "entity-type"},
    {"WeaponTypes/Type", "entity-type"},
    {"ConstructionTypes/Type", "entity-type"},
    {"ConstructionSiteType", "entity-type"},
    {"Cannon", "entity-type"},
    // Entity categories.
    {"ID", "entity-category"},
    {"EntityCategory", "entity-category"},
    {"TargetCategory", "entity-category"},
    {"RequiredFamiliarityToAvoidAlert", "entity-category"},
    {"ProviderCategory", "entity-category"},
    {"AttentionProviderCategory", "entity-category"},
    {"CriticalProviderCategory", "entity-category"},
    {"AttentionGoodCategory", "good-category"},
    {"AttentionFallbackGoodCategory", "good-category"},
    {"CriticalGoodCategory", "good-category"},
    {"AlarmRepairProvider", "entity-category"},
    {"HuntablesCategory", "entity-category"},
    {"HuntableCategory", "entity-category"},
    {"OptionalHuntableCategory1", "entity-category"},
    {"OptionalHuntableCategory2", "entity-category"},
    {"HarvestableCategory", "entity-category"},
    {"FieldCategory", "entity-category"},
    {"MedicineProviderCategory", "entity-category"},
    {"PrimaryHuntableCategory", "entity-category"},
    {"FoodProviderCategory", "entity-category"},
    {"FireAlarmGoodProviderCategory", "entity-category"},
    {"RepairAlarmGoodProviderCategory", "entity-category"},
    {"FirstSettler", "entity-category"},
    {"ResourceReservationPriorities/Category", "entity-category"},
    // Task lists and task types; a task list file's own category.
    {"TaskList", "task-list"},
    {"TaskList1", "task-list"},
    {"TaskList2", "task-list"},
    {"*TL", "task-list"},
    {"*TaskList", "task-list"},
    {"TaskListConstruction", "task-list"},
    {"TaskListMoveFailed", "task-list"},
    {"TaskListMoveToCastleFailed", "task-list"},
    {"TaskListDeliver", "task-list"},
    {"TaskListDeliverNoMarketplace", "task-list"},
    {"TaskListLeaveMarket", "task-list"},
    {"TaskListDefended", "task-list"},
    {"TaskListWaitForFreeSlot", "task-list"},
    {"TaskType", "task-type"},
    {"Logic/Ability", "hero-ability"},
    {"root/Category", "task-category"},
    // Animations, their categories and sets.
    {"Anim", "animation"},
    {"Animation", "animation"},
    {"FileName", "animation"},
    {"AnimID", "animation"},
    {"DefaultAnimation", "animation"},
    {"OpenGateAnimID", "animation"},
    {"CloseGateAnimID", "animation"},
    {"OpenDoorAnimID", "animation"},
    {"CloseDoorAnimID", "animation"},
    {"WeatherTowerAnim", "animation"},
    {"EndAnim", "animation"},
    {"Category/Name", "animation-category"},
    {"Task/Category", "animation-category"},
    {"StandCarryAnimationCategory", "animation-category"},
    {"WalkCarryAnimationCategory", "animation-category"},
    {"AnimCategory1", "animation-category"},
    {"AnimCategory2", "animation-category"},
    {"BuildingAnimCategory", "animation-category"},
    {"SpouseAnimCategory", "animation-category"},
    {"AnimSet", "animation-set"},
    {"Element/AnimationID", "animation"},
    // Effects, sounds, icons.
    {"DecorationalEffect/Type", "effect-type"},
    {"Logic/Effect", "effect-type"},
    {"CollapseEffectID", "effect-type"},
    {"EffectType", "effect-type"},
    {"TrapEffectType", "effect-type"},
    {"EffectOnCreation", "effect-type"},
    {"EffectOnDestruction", "effect-type"},
    {"SummerEffect", "effect-type"},
    {"WinterEffect", "effect-type"},
    {"SwarmEffect", "effect-type"},
    {"HygieneCriticalSwarmEffect", "effect-type"},
    {"HygieneCriticalSmokeEffect", "effect-type"},
    {"IllEffect1", "effect-type"},
    {"IllEffect2", "effect-type"},
    {"HuntProjectileEffectID", "effect-type"},
    {"DamageEffects/Effect", "effect-type"},
    {"FireEffects/Effect", "effect-type"},
    {"ConstructionEffects/Effect", "effect-type"},
    {"ImpactEffectID", "effect-type"},
    {"ProjectileEffect", "effect-type"},
    {"Effects/Default", "effect-type"},
    {"Effects/Rain", "effect-type"},
    {"Effects/Snow", "effect-type"},
    {"SoundID", "sound"},
    {"SoundLoopID", "sound"},
    {"OnScreenIcon", "icon"},
    {"ResourceIcon", "icon"},
    {"GoodIcon", "icon"},
    {"ResourceIconNonCritical", "icon"},
    {"IconName", "icon"},
    // Calendar, technologies, buffs and the logic's own names.
    {"Season", "season"},
    {"ClimateZone", "climate-zone"},
    {"Clime", "climate-zone"},
    {"Climate", "climate-zone"},
    {"FirstTechnologyType", "technology"},
    {"TecCategoryType", "technology-category"},
    {"TechnologyCategoryType", "technology-category"},
    {"BuffCategory", "buff-category"},
    {"Need", "need"},
    {"ArmorClass", "armor-class"},
    {"Loot/Type", "loot"},
    {"DamageClass", "damage-class"},
    // Names no file defines.
    {"Model", "free"},
    {"ReplacingEntityName", "free"},
    {"Model1", "free"},
    {"Model2", "free"},
    {"Model3", "free"},
    {"DoorModel", "free"},
    {"RallyPointModel", "free"},
    {"Upgrade1", "free"},
    {"Upgrade2", "free"},
    {"Upgrade1_Site", "free"},
    {"Upgrade1_Destroyed", "free"},
    {"DepletedModel", "free"},
    {"CorpseModel", "free"},
    {"FertileModel", "free"},
    {"SemiFertileModel", "free"},
    {"ConstructionModel", "free"},
    {"ConstructionModel0", "free"},
    {"ConstructionModel1", "free"},
    {"ConstructionModel2", "free"},
    {"HiddenModel", "free"},
    {"PrimaryModel", "free"},
    {"SlaveModel", "free"},
    {"SlaveModel2", "free"},
    {"KidnappedModelID", "free"},
    {"EntertainerCartAtMarketSlot", "free"},
    {"EntertainerCartNotAtMarketSlot", "free"},
    {"MarketShopIsOpenedModel", "free"},
    {"MarketShopIsClosedModel", "free"},
    {"Set/MasterModel", "free"},
    {"StockModel", "free"},
    {"StockModel2", "free"},
    {"DetectedModel", "free"},
    {"RainSphereModel", "free"},
    {"SpeedTree", "free"},
    {"Stocks/BaseModel", "free"},
    {"Logic/Tag", "free"},  // a sound point's tag, which the sound compares ("Forest", "Freezable")
    {"SeasonVisibility", "free"},  // the display's fixed season sets
    {"OrnamentalItemEffect", "free"},  // the display effect a model's ornamental copies draw with
    {"Texture", "free"},
    {"ApproachPointTexture", "free"},
    {"BuildingAreaTextureId", "free"},
    {"AuraTexture", "free"},
    {"TextureName", "free"},  // a swarm effect's agent texture
    {"EnvironmentTexture", "free"},
    // The climate zones' road texture sets and the border pins' model.
    // The climate's clutter texture (one of assetgen's textures).
    {"GrassTexture", "free"},
    {"RoadTextureSetRoad1/Diffuse", "free"},
    {"RoadTextureSetRoad1/Mask", "free"},
    {"RoadTextureSetRoad1/Normal", "free"},
    {"RoadTextureSetRoadBorder1/Diffuse", "free"},
    {"RoadTextureSetRoadBorder1/Mask", "free"},
    {"RoadTextureSetRoadBorder1/Normal", "free"},
    {"RoadTextureSetRoad2/Diffuse", "free"},
    {"RoadTextureSetRoad2/Mask", "free"},
    {"RoadTextureSetRoad2/Normal", "free"},
    {"RoadTextureSetRoadBorder2/Diffuse", "free"},
    {"RoadTextureSetRoadBorder2/Mask", "free"},
    {"RoadTextureSetRoadBorder2/Normal", "free"},
    {"BorderPinModel", "free"},
    // The city houses' component models and the castle's parts.
    {"Model3", "free"},
    {"Model4", "free"},
    {"UpgradeSiteModel1", "free"},
    {"UpgradeSiteModel2", "free"},
    {"UpgradeSiteModel3", "free"},
    {"Yard_1", "free"},
    {"Yard_2", "free"},
    {"Yard_3", "free"},
    {"Roof_1", "free"},
    {"Roof_2", "free"},
    {"Roof_3", "free"},
    {"Floor_1", "free"},
    {"Floor_2", "free"},
    {"Floor_3", "free"},
    {"Gable_1", "free"},
    {"Gable_2", "free"},
    {"Gable_3", "free"},
    {"LightFloor_1", "free"},
    {"LightFloor_2", "free"},
    {"LightFloor_3", "free"},
    {"Roof_Destroyed", "free"},
    {"Roof_Destroyed2", "free"},
    {"Roof_Destroyed3", "free"},
    {"Upgrade_Site", "free"},
    {"Upgrade_Site2", "free"},
    {"Upgrade_Site3", "free"},
    // The replace-upgrade buildings' models per level, their banners and
    // the knights that choose a model.
    {"Upgrade_1", "free"},
    {"Upgrade_2", "free"},
    {"Upgrade_3", "free"},
    {"Upgrade_4", "free"},
    {"UpgradeSite", "free"},
    {"UpgradeSite_1", "free"},
    {"UpgradeSite_2", "free"},
    {"UpgradeSite_3", "free"},
    {"UpgradeSite_4", "free"},
    {"Destroyed", "free"},
    {"Destroyed_1", "free"},
    {"Destroyed_2", "free"},
    {"Destroyed_3", "free"},
    {"Destroyed_4", "free"},
    {"LightModel", "free"},
    {"LightModel_1", "free"},
    {"LightModel_2", "free"},
    {"LightModel_3", "free"},
    {"LightModel_4", "free"},
    {"Banner/AnimationNoWind", "animation"},
    {"Banner/AnimationNormalWind", "animation"},
    {"Banner/AnimationStrongWind", "animation"},
    {"Mapping/KnightEntity", "entity-type"},
    // The player logos and patterns of the editor's player colours (textures).
    {"PlayerLogos/Logo", "free"},
    {"PlayerPatterns/Pattern", "free"},
    {"PreLoadModels/Folder", "free"},
    {"Class", "free"},
    {"Attachment/Type", "free"},  // the logic's own attachment types
    {"Task/TargetType", "free"},  // the logic's own attachment types
    {"Task/Reason", "free"},      // a move reason's word
    {"AccessCategory", "free"},
    {"AlertableByCategory", "free"},
    {"MilMetaFormationMemberType", "free"},
    // Battalion formations: the leaders' formation lists define them.
    {"Formation/FormationType", "formation"},
    {"DefaultFormation", "formation"},
    {"StandFormation", "formation"},
    {"StationaryDefendFormation", "formation"},
    {"WalkFormation", "formation"},
    {"PlatformFormation", "formation"},
    {"AttackFormation", "formation"},
    {"PlayerSectorType", "free"},
    {"Fertility", "free"},
    {"Territory", "free"},
    // The display's environment files: setting names, season file names,
    // colour sets and zone short names belong to the display.
    {"ScalarSetting/Name", "free"},
    {"VectorSetting/Name", "free"},
    {"ColorSetting/Name", "free"},
    {"Season/Name", "season"},
    {"Standard/Default", "free"},
    {"Standard/Rain", "free"},
    {"Standard/Snow", "free"},
    {"CloseUp/Default", "free"},
    {"CloseUp/Rain", "free"},
    {"CloseUp/Snow", "free"},
    {"ClutterColorSet", "free"},
    {"FoWColorSet", "free"},
    {"TreeTexture", "free"},  // the climate's leaves, a texture
    {"ShortName", "free"},
    {"TreePosition", "free"},
    {"BuildingUpgrade/Category", "free"},
    {"SettlerUpgrade/Category", "free"},
    {"SoldierCategory", "free"},
    {"LeaderCategory", "free"},
    {"Display/Actor", "free"},  // a facial actor: its file is the model's
    {"Display/Banner", "free"},  // a group of the display's banner file (its attribute)
    {"Display/DefaultAnimGroup", "free"},
    {"Display/BaseTexture", "free"},
    {"Display/BaseBumpTexture", "free"},
    {"Display/TransitionsTexture", "free"},
    {"Display/TransitionTexture", "free"},
    {"Display/SnowTransitionTexture", "free"},
    {"Display/EffectName", "free"},
    {"Display/ShoreWaveType", "free"},
    {"Display/ShoreWaveType2", "free"},
    {"Display/SkyTexName", "free"},
    {"Display/WaterAnimId", "free"},
    {"Display/WaterBumpTexName", "free"},
    {"Display/WaterNormalLayer2", "free"},
    {"Display/SeasonColorSet", "free"},
    {"Display/SeasonColorSet2", "free"},
    {"ShoreWave/EffectName", "free"},
    {"ShoreWave/EffectName2", "free"},
    {"ShoreWave/ShoreWaveTex", "free"},
    {"ShoreWave/ShoreWaveTex2", "free"},
    {"AnimProps/BumpTexName", "free"},
    // The sound descriptions: names of the sound library's own resources,
    // which its readers check (and the play-list entry kinds).
    {"FXCategory/Name", "free"},
    {"FX/Name", "free"},
    {"FX/Category", "free"},
    {"FX2D/Name", "free"},
    {"FX2D/Category", "free"},
    {"FXSoundPoint/Name", "free"},
    {"FXSoundPoint/Category", "free"},
    {"FXGroup/Name", "free"},
    {"FXGroup/Category", "free"},
    {"FXSpeech/Name", "free"},
    {"FXAtmoSet/Name", "free"},
    {"PlayListEntry/Type", "free"},
    // The cross table names its own impact and projectile types, and effects.
    {"Projectile/Type", "free"},
    {"Impact/Type", "free"},
    {"Impact/SoundName", "free"},
    // The editor's group files: the tree's own kinds, and names of groups or
    // of entity and terrain types by the kind beside them.
    {"root/Type", "free"},
    {"root/Name", "free"},
    {"Childs/Type", "free"},
    {"Childs/Name", "free"},
    // The editor's map templates: the names shown for them.
    {"Template/Name", "free"},
    {"Properties/Name", "free"},
};

bool ReferenceEndsWith(const std::string& text, const char* end) {
    const size_t length = strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// The rule for an element, preferring "Parent/Element" over "Element" over
// "*Suffix"; null when none applies.
const SReferenceRule* ReferenceRuleFor(const std::string& parent, const std::string& element) {
    static const std::map<std::string, const SReferenceRule*> s_ByPath = [] {
        std::map<std::string, const SReferenceRule*> byPath;
        for (const SReferenceRule& rule : kReferenceRules) byPath.emplace(rule.path, &rule);
        return byPath;
    }();
    auto found = s_ByPath.find(parent + "/" + element);
    if (found == s_ByPath.end()) found = s_ByPath.find(element);
    if (found != s_ByPath.end()) return found->second;
    for (const SReferenceRule& rule : kReferenceRules) {
        if (rule.path[0] == '*' && ReferenceEndsWith(element, rule.path + 1)) return &rule;
    }
    return nullptr;
}

// A text that reads as a name (not a number, not a truth value).
bool ReferenceLooksLikeName(const std::string& text) {
    if (text.empty() || text == "true" || text == "false") return false;
    if (!isalpha(static_cast<unsigned char>(text[0])) && text[0] != '_') return false;
    for (char c : text) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != ':') return false;
    }
    return true;
}

struct SReference {
    std::string file;
    std::string path;
    std::string kind;
    std::string name;
};

// Every name-like leaf of the data (of one file when onlyFile is given) with
// the rule's kind ("" when no rule applies).
std::vector<SReference> CollectReferences(const std::string& folder, const std::string& onlyFile) {
    std::vector<SReference> references;
    ForEachXmlFile(folder, onlyFile, [&](const std::string& file, const Tw::SXmlNode& root) {
        std::function<void(const Tw::SXmlNode&)> walk = [&](const Tw::SXmlNode& element) {
            for (const Tw::SXmlNode* child = element.firstChild; child != nullptr; child = child->nextSibling) {
                const std::string text = LeafText(*child);
                if (child->firstChild == nullptr && ReferenceLooksLikeName(text)) {
                    const SReferenceRule* rule = ReferenceRuleFor(element.name, child->name);
                    references.push_back({file, std::string(element.name) + "/" + child->name,
                                          rule != nullptr ? rule->kind : "", text});
                }
                walk(*child);
            }
        };
        walk(root);
    });
    return references;
}

// The references of the data in folder (or only in its file onlyFile) whose
// names the loaded data does not define, and those no rule classifies (kind "").
std::vector<SReference> UndefinedReferences(CLockedDataLoad& data, const std::string& folder,
                                            std::map<std::string, uint32_t>* perKind = nullptr,
                                            const std::string& onlyFile = "") {
    std::vector<SReference> undefined;
    for (const SReference& reference : CollectReferences(folder, onlyFile)) {
        if (reference.kind == "free") continue;
        if (reference.kind.empty() || data.Names(reference.kind).count(reference.name) == 0) {
            undefined.push_back(reference);
        } else if (perKind != nullptr) {
            ++(*perKind)[reference.kind];
        }
    }
    return undefined;
}

TEST(DataReferences, EveryNameTheDataRefersToIsDefined) {
    CLockedDataLoad data(SampleSharedDataFolder());
    ASSERT_TRUE(LoadsWithLockedManagers(data));
    std::map<std::string, uint32_t> perKind;
    for (const SReference& reference : UndefinedReferences(data, SampleSharedDataFolder(), &perKind)) {
        if (reference.kind.empty()) {
            ADD_FAILURE() << reference.file << ": <" << reference.path << "> holds the name " << reference.name
                          << ", but no rule says what kind of name it is";
        } else {
            ADD_FAILURE() << reference.file << ": <" << reference.path << "> names the " << reference.kind << " "
                          << reference.name << ", which the data does not define";
        }
    }
    // Every kind of reference occurs, so the check reaches each.
    for (const char* kind : {"good", "good-category", "entity-type", "entity-category", "task-list", "task-type",
                             "task-category", "animation", "animation-category", "animation-set", "effect-type",
                             "sound", "icon", "season", "climate-zone", "technology", "technology-category",
                             "buff-category", "need", "armor-class", "loot", "formation"}) {
        EXPECT_GT(perKind[kind], 0u) << kind;
    }
    // The classification: the element's parent decides where the name alone
    // would be ambiguous.
    EXPECT_STREQ(ReferenceRuleFor("DecorationalEffect", "Type")->kind, "effect-type");
    EXPECT_STREQ(ReferenceRuleFor("Loot", "Type")->kind, "loot");
    EXPECT_EQ(ReferenceRuleFor("Somewhere", "Type"), nullptr);
    EXPECT_STREQ(ReferenceRuleFor("root", "Category")->kind, "task-category");
    EXPECT_STREQ(ReferenceRuleFor("Task", "Category")->kind, "animation-category");
    EXPECT_STREQ(ReferenceRuleFor("BuildingUpgrade", "Category")->kind, "free");
    EXPECT_STREQ(ReferenceRuleFor("Logic", "FleeFromPastureTL")->kind, "task-list");
    EXPECT_STREQ(ReferenceRuleFor("Logic", "HuntingTaskList")->kind, "task-list");
}

// A misspelt name of each kind, put into a copy of the data: where a loader
// reads the reference, the load fails with the locked-manager exception that
// names the file; the others are found by the references check.
struct SReferenceTypo {
    const char* file;  // below config/
    const char* text;  // the first occurrence is misspelt
    const char* typo;
    bool loaderReadsIt;
};

const SReferenceTypo kReferenceTypos[] = {
    {"entities/r_stonemine.xml", "<ResourceIcon>Goods_Stone<", "<ResourceIcon>Goods_Stnoe<", true},
    {"entities/xs_ambient.xml", "SOUND_AMBIENT_FOREST", "SOUND_AMBIENT_FORSET", true},
    {"effects.xml", "SOUND_FIRE_LOOP", "SOUND_FIER_LOOP", true},  // an effect props class not built yet
    {"effects.xml", "SOUND_WATERFALL", "SOUND_WATERFAL", true},
    {"entities/b_castle.xml", "<Type>FX_CastleFlag<", "<Type>FX_CastelFlag<", true},
    {"entities/b_bakery.xml", "<GoodType>G_Wood<", "<GoodType>G_Wod<", true},
    {"goods.xml", "<GoodType>G_Grain<", "<GoodType>G_Grian<", true},
    {"entities/u_baker.xml", "<Anim>U_Worker_Walk<", "<Anim>U_Worker_Wlak<", true},
    {"entities/u_baker.xml", "<EntityCategory>Worker<", "<EntityCategory>Wroker<", true},
    {"technologies.xml", "<TecCategoryType>TC_Economy<", "<TecCategoryType>TC_Ecnomy<", true},
    {"festivals.xml", "<EntityType>B_TableBeer<", "<EntityType>B_TabelBeer<", true},
    {"festivals.xml", "FX_Fireworks", "FX_Firewroks", true},
    {"logic.xml", "<Need>NeedHygiene<", "<Need>Hygiene<", true},
    {"logic.xml", "<FireAlarmTL>TL_FIRE_ALARM<", "<FireAlarmTL>TL_FIRE_ALRAM<", true},
    {"logic.xml", "<TaxCollectorType>U_TaxCollector<", "<TaxCollectorType>U_TaxColector<", true},
    {"buildingupgradecategoriesex1.xml", "<FirstBuilding>B_Tavern<", "<FirstBuilding>B_Tavren<", true},
    {"entities/b_bakery.xml", "<Worker>U_Baker<", "<Worker>U_Bakr<", true},
    {"entities/u_baker.xml", "<WorkBuilding>B_Bakery<", "<WorkBuilding>B_Bakrey<", true},
    {"entities/u_baker.xml", "<AnimSet>AS_Worker<", "<AnimSet>AS_Wroker<", true},
    {"entities/b_bakery.xml", "<RepairBuildingTL>TL_REPAIR_BUILDING<", "<RepairBuildingTL>TL_REPAIR_BULDING<",
     true},
    {"entities/b_bakery.xml", "<ArmorClass>ArmorClassFortification<", "<ArmorClass>ArmorClassFortress<", true},
    {"tasklists/tl_worker_work.xml", "<TaskType>TASK_START_WORK<", "<TaskType>TASK_START_WROK<", false},
    {"tasklists/tl_worker_work.xml", "<Category>Work<", "<Category>Wrok<", false},
    {"tasklists/tl_worker_work.xml", "<Category>TC_Work<", "<Category>TC_Wrok<", false},
    {"tasklists/tl_settler_idle.xml", "<TaskList>TL_SETTLER_IDLE<", "<TaskList>TL_SETLER_IDLE<", false},
    {"animsets/as_worker.xml", "<Animation>U_Worker_Work<", "<Animation>U_Worker_Wrok<", true},
    {"climate/generic_logic.xml", "<GoodType>G_Grain<", "<GoodType>G_Grian<", true},
    {"climate/generic_logic.xml", "<Season>Spring<", "<Season>Sprnig<", true},
    {"entities/u_militarysword.xml", "<WalkFormation>FT_Column<", "<WalkFormation>FT_Colmun<", true},
    {"technologycategories.xml", "<FirstTechnologyType>T_Agriculture<", "<FirstTechnologyType>T_Agricultre<",
     false},
};

std::string ReferenceLowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(DataReferences, AMisspeltNameOfEachKindFails) {
    namespace fs = std::filesystem;
    const fs::path copy = fs::temp_directory_path() / ("tw-sample-data-" + std::to_string(getpid()));
    fs::remove_all(copy);
    fs::copy(SampleSharedDataFolder(), copy, fs::copy_options::recursive);
    for (const SReferenceTypo& typo : kReferenceTypos) {
        SCOPED_TRACE(std::string(typo.file) + ": " + typo.typo);
        const fs::path file = copy / "config" / typo.file;
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t at = text.find(typo.text);
        ASSERT_NE(at, std::string::npos) << "the data no longer holds " << typo.text;
        std::string changed = text;
        changed.replace(at, strlen(typo.text), typo.typo);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;

        // The misspelt name itself, between the element's tags.
        std::string name = typo.typo;
        if (name[0] == '<') name = name.substr(name.find('>') + 1, name.rfind('<') - name.find('>') - 1);
        CLockedDataLoad data(copy.string());
        bool refused = false;
        try {
            data.Load();
        } catch (const Tw::CIDManagerLockedException& e) {
            refused = true;
            const std::string message = e.what();
            EXPECT_NE(message.find(name), std::string::npos) << message;
            const std::string fileName = fs::path(typo.file).filename().string();
            EXPECT_NE(ReferenceLowerCase(message).find(fileName), std::string::npos) << message;
            EXPECT_NE(message.find("Unknown name \"" + name + "\""), std::string::npos) << message;
            EXPECT_EQ(message.find("locked"), std::string::npos) << message;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not the locked-manager exception: " << e.what();
        }
        EXPECT_EQ(refused, typo.loaderReadsIt);
        if (!refused) {
            bool found = false;
            const std::string changedFile = std::string("config/") + typo.file;
            for (const SReference& reference : UndefinedReferences(data, copy.string(), nullptr, changedFile)) {
                found = found || reference.name == name;
            }
            EXPECT_TRUE(found) << "the references check missed it";
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    fs::remove_all(copy);
}

}  // namespace
