/*
 * Picks the model and the upgrade scaffold for each castle part by level, and serializes the parts
 * inside the castle's props. The castle's table embeds the three parts as member objects, and each
 * part has its own table of seven model IDs. Collecting model IDs follows the same nesting: entity
 * props first, then part by part.
 */
#include "EDisplay/Props/CastleBuildingProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kCastleOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& CastlePartPropsTable() {
    using P = CCastleBuildingPartProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // Shared shape of the seven entries: each is an optional ID resolved by name through the
        // models ID manager.
        const auto model = [&b](uint32_t offset, const char* name) {
            Tw::InitIDMemberDescriptor(b.Next(), offset, kModelsIDManagerKey, name, kCastleOptional);
        };
        model(TW_MEMBER_OFFSET(P, Model1), "Model1");
        model(TW_MEMBER_OFFSET(P, Model2), "Model2");
        model(TW_MEMBER_OFFSET(P, Model3), "Model3");
        model(TW_MEMBER_OFFSET(P, Model4), "Model4");
        model(TW_MEMBER_OFFSET(P, UpgradeSiteModel1), "UpgradeSiteModel1");
        model(TW_MEMBER_OFFSET(P, UpgradeSiteModel2), "UpgradeSiteModel2");
        model(TW_MEMBER_OFFSET(P, UpgradeSiteModel3), "UpgradeSiteModel3");
    });
    return table;
}

Tw::CMemberTable& CastlePropsTable() {
    using P = CCastleBuildingProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CEntityProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<CCastleBuildingPartProps>(b.Next(), TW_MEMBER_OFFSET(P, Keep), "Keep",
                                                                 kCastleOptional);
        Tw::InitMemberDescMemberObject<CCastleBuildingPartProps>(b.Next(), TW_MEMBER_OFFSET(P, Depot), "Depot",
                                                                 kCastleOptional);
        Tw::InitMemberDescMemberObject<CCastleBuildingPartProps>(b.Next(), TW_MEMBER_OFFSET(P, Treasury), "Treasury",
                                                                 kCastleOptional);
    });
    return table;
}

}  // namespace

void CCastleBuildingPartProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    CastlePartPropsTable().Serialize(serializer, this);
}

uint32_t CCastleBuildingPartProps::GetModel(uint32_t level) const {
    // Model4 decides whether the part has models per level at all. With models 10, 11, 12 and 0,
    // level 2 gives 10; with 13 as Model4 it gives 12. Once Model4 is set, an empty Model2 or
    // Model3 is returned as 0, without falling back.
    if (Model4 == 0) return Model1;
    switch (level) {
        case 1: return Model2;
        case 2: return Model3;
        case 3: return Model4;
        default: return Model1;
    }
}

uint32_t CCastleBuildingPartProps::GetUpgradeSite(uint32_t level) const {
    // The tests run from the highest scaffold down, so level 3 can drop two steps: with only
    // UpgradeSiteModel1 set, it passes both tests and ends there.
    if (level == 3 && UpgradeSiteModel3 != 0) return UpgradeSiteModel3;
    if ((level == 3 || level == 2) && UpgradeSiteModel2 != 0) return UpgradeSiteModel2;
    return UpgradeSiteModel1;
}

void CCastleBuildingPartProps::CollectModelIDs(std::set<uint32_t>& models) const {
    for (const uint32_t id : {Model1, Model2, Model3, Model4, UpgradeSiteModel1, UpgradeSiteModel2, UpgradeSiteModel3}) {
        if (id != 0) models.insert(id);
    }
}

void CCastleBuildingProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    CastlePropsTable().Serialize(serializer, this);
}

void CCastleBuildingProps::CollectModelIDs(std::set<uint32_t>& models) const {
    CEntityProps::CollectModelIDs(models);
    // The parts are not entity props, so the base call above does not reach their models.
    for (const CCastleBuildingPartProps* part : {&Keep, &Depot, &Treasury}) part->CollectModelIDs(models);
}

TW_REGISTER_CLASS(ED::CCastleBuildingPartProps, CCastleBuildingPartProps::kClassId);
TW_REGISTER_CLASS(ED::CCastleBuildingProps, CCastleBuildingProps::kClassId);

}  // namespace ED
