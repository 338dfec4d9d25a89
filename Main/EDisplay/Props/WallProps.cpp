/*
 * Serializes wall display props and picks the model, width and construction site for a wall of a
 * given length. A caller turns a length into a class with ChooseClass, then passes that class to
 * the getters. Models and sites left at 0 fall back to lower classes, while widths do not. The
 * construction-site variant overrides the model and width getters and inherits the rest, including
 * the member table.
 */
#include "EDisplay/Props/WallProps.h"

#include <cmath>
#include <string>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kWallOptional = Tw::SerializationFlagOptional;

// The width members' names, by class.
const char* const kWallWidthNames[CWallProps::kClassCount] = {"ModelWidth",  "Model2Width", "Model3Width", "Model4Width",
                                                              "Model5Width", "Model6Width", "Model7Width"};
const char* const kWallSiteNames[CWallProps::kClassCount - 1] = {"ConstructionSite2", "ConstructionSite3",
                                                                 "ConstructionSite4", "ConstructionSite5",
                                                                 "ConstructionSite6", "ConstructionSite7"};

Tw::CMemberTable& WallPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // The base-class entry takes the building props along, and unlike the members below it is
        // not flagged optional.
        Tw::InitMemberDescBaseClass<CWallProps, CBuildingProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWallProps, DoorModel), kModelsIDManagerKey, "DoorModel",
                                   kWallOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWallProps, Model5), kModelsIDManagerKey, "Model5",
                                   kWallOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWallProps, Model6), kModelsIDManagerKey, "Model6",
                                   kWallOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWallProps, Model7), kModelsIDManagerKey, "Model7",
                                   kWallOptional);
        const uint32_t widths = TW_MEMBER_OFFSET(CWallProps, Widths);
        // Each name is paired with its array slot by index: i = 2 describes \"Model3Width\" at 8
        // bytes past Widths[0]. The order of kWallWidthNames must follow the length classes.
        for (uint32_t i = 0; i < CWallProps::kClassCount; ++i) {
            Tw::InitMemberDescFloat(b.Next(), widths + i * uint32_t(sizeof(float)), kWallWidthNames[i], kWallOptional);
        }
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWallProps, TurretRadius), "TurretRadius", kWallOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWallProps, ShowDoorsForLengthGreaterThan),
                                "ShowDoorsForLengthGreaterThan", kWallOptional);
        const uint32_t sites = TW_MEMBER_OFFSET(CWallProps, ConstructionSites);
        // Runs over six slots, one fewer than the classes, because class 0 keeps its site in
        // ConstructionSite. Slot i belongs to class i + 1, so slot 0 is \"ConstructionSite2\".
        for (uint32_t i = 0; i + 1 < CWallProps::kClassCount; ++i) {
            Tw::InitIDMemberDescriptor(b.Next(), sites + i * uint32_t(sizeof(uint32_t)), kModelsIDManagerKey,
                                       kWallSiteNames[i], kWallOptional);
        }
    });
    return table;
}

}  // namespace

void CWallProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    WallPropsTable().Serialize(serializer, this);
}

void CWallProps::CollectModelIDs(std::set<uint32_t>& models) const {
    CBuildingProps::CollectModelIDs(models);
    // ID 0 means no model and must stay out of the set. The set drops duplicates, so a model used
    // by several classes appears once.
    for (const uint32_t model : {DoorModel, Model5, Model6, Model7}) {
        if (model != 0) models.insert(model);
    }
    for (const uint32_t site : ConstructionSites) {
        if (site != 0) models.insert(site);
    }
}

uint32_t CWallProps::GetClassModel(uint32_t lengthClass) const {
    if (lengthClass >= kClassCount) return 0;
    const uint32_t models[kClassCount] = {Model, Model2, Model3, Model4, Model5, Model6, Model7};
    // Starting one above and testing `c-- > 0` lets the unsigned counter visit index 0 and then
    // stop. For class 2 with Model3 at 0 and Model2 set, it checks index 2, then returns Model2
    // from index 1.
    for (uint32_t c = lengthClass + 1; c-- > 0;) {
        if (models[c] != 0) return models[c];
    }
    return 0;
}

float CWallProps::GetClassWidth(uint32_t lengthClass) const {
    return lengthClass < kClassCount ? Widths[lengthClass] : 0.0f;
}

uint32_t CWallProps::GetClassConstructionSite(uint32_t lengthClass) const {
    if (lengthClass >= kClassCount) return 0;
    // Class c is stored at index c - 1, so the loop ends before class 0. Class 3 tries indices 2,
    // 1 and 0, then ConstructionSite, which may itself be 0.
    for (uint32_t c = lengthClass; c > 0; --c) {
        if (ConstructionSites[c - 1] != 0) return ConstructionSites[c - 1];
    }
    return ConstructionSite;
}

uint32_t CWallProps::ChooseClass(float fullLength) const {
    uint32_t best = 0;
    // GetClassWidth is virtual, so the choice follows the overriding widths. In
    // CWallConstructionSiteProps every class is 1 wide, no later class is nearer, and the result
    // is class 0.
    float bestDistance = std::fabs(fullLength - GetClassWidth(0));
    for (uint32_t c = 1; c < kClassCount; ++c) {
        const float distance = std::fabs(fullLength - GetClassWidth(c));
        // The strict comparison keeps the lower class on a tie: with the default widths, 600 is
        // 200 away from both 400 and 800 and stays in class 0, while 700 goes to class 1.
        if (distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

uint32_t CWallConstructionSiteProps::GetClassModel(uint32_t lengthClass) const {
    return lengthClass < kClassCount ? Model : 0;
}

float CWallConstructionSiteProps::GetClassWidth(uint32_t lengthClass) const {
    return lengthClass < kClassCount ? 1.0f : 0.0f;
}

TW_REGISTER_CLASS(ED::CWallProps, CWallProps::kClassId);
TW_REGISTER_CLASS(ED::CWallConstructionSiteProps, CWallConstructionSiteProps::kClassId);

}  // namespace ED
