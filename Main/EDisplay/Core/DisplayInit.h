#pragma once
// ED::SDisplayInit: the type-data part of the record the display is created
// from.  The main frame zeroes it, sets its own entries and lets the props
// managers fill theirs; every pointer is borrowed.

namespace Tw {
class CIDGroupsEx;
class CIDManager;
}  // namespace Tw

namespace ED {

class CEffectsProps;
class CEntitiesProps;
class CTerrainProps;
class CWaterProps;
class CGoodsProps;

struct SDisplayInit {
    Tw::CIDManager* AnimationIDManager;
    Tw::CIDManager* ModelIDManager;
    Tw::CIDManager* EffectTextureIDManager;
    Tw::CIDManager* DisplayEntitiesIDManager;  // the entities manager's list under 0x80901C44
    CEffectsProps* EffectsProps;
    CEntitiesProps* EntitiesProps;
    void* CallerEntry;  // set by the caller
    CTerrainProps* TerrainProps;
    CWaterProps* WaterProps;
    CGoodsProps* GoodsProps;
    Tw::CIDGroupsEx* BuildingBannerGroups;
};

}  // namespace ED
