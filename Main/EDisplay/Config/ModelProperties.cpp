/*
 * Describes a model's display properties to the serializer, so that one table serves every
 * CModelProperties object. Serialize passes the object to that table, which finds each member by
 * its offset and names it as in the class. Apart from the season visibility, members are optional.
 */
#include "EDisplay/Config/ModelProperties.h"

#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kModelPropsOptional = Tw::SerializationFlagOptional;
// The season-visibility mask must name an existing mask.
constexpr uint32_t kModelPropsExistingID = 9;

// Ties the class to its ID in the class factory, so objects can be created from the ID alone.
TW_REGISTER_CLASS(CModelProperties, CModelProperties::kClassId);

// The member's name doubles as its name in the file, so renaming a member would stop existing
// files from setting it.
#define ED_MODEL_BOOL(member) \
    Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CModelProperties, member), #member, kModelPropsOptional)
#define ED_MODEL_FLOAT(member) \
    Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CModelProperties, member), #member, kModelPropsOptional)
#define ED_MODEL_STR(member) \
    Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CModelProperties, member), #member, kModelPropsOptional)

// The table is a local static: it is built on the first call and then reused. A new property needs
// an entry here as well as a member in the class, or it is neither read nor written.
Tw::CMemberTable& ModelPropertiesTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        ED_MODEL_BOOL(CastShadow);
        ED_MODEL_BOOL(DoNotDestroyHierarchy);
        ED_MODEL_BOOL(HasUVAnim);
        ED_MODEL_BOOL(OcclusionCaster);
        ED_MODEL_BOOL(OcclusionReceiver);
        ED_MODEL_FLOAT(OnePassAlphaBlendingDistance);
        ED_MODEL_FLOAT(VisibilityDistance);
        ED_MODEL_BOOL(OrnamentalItem);
        ED_MODEL_FLOAT(SelectionOffsetX);
        ED_MODEL_FLOAT(SelectionOffsetY);
        ED_MODEL_FLOAT(SelectionRadius);
        ED_MODEL_BOOL(ShareShadowRaster);
        ED_MODEL_BOOL(TwoPassAlphaBlending);
        ED_MODEL_BOOL(AlphaBlendHighQualityOnly);
        ED_MODEL_BOOL(UseAlphaBlending);
        ED_MODEL_BOOL(UseSurfaceHeight);
        ED_MODEL_FLOAT(TerrainLightColorPortion);
        ED_MODEL_FLOAT(TerrainVertexColorPortion);
        ED_MODEL_BOOL(IsNormalMapped);
        ED_MODEL_BOOL(AlignToTerrain);
        ED_MODEL_BOOL(AlwaysUpright);
        ED_MODEL_BOOL(HighPriorityPick);
        // IDs need the key of their manager, which the macros above do not take, so the two ID
        // members are written out in full.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CModelProperties, DefaultAnimID),
                                   kAnimationsIDManagerKey, "DefaultAnimID", kModelPropsOptional);
        ED_MODEL_BOOL(CloseUpModeCulling);
        ED_MODEL_BOOL(IsEmbedded);
        ED_MODEL_BOOL(NonRemoveableBatch);
        ED_MODEL_BOOL(ParticlesAffectedByEnvironment);
        ED_MODEL_BOOL(Preload);
        ED_MODEL_STR(Effect);
        ED_MODEL_STR(OrnamentalItemEffect);
        ED_MODEL_STR(SelectionTexture);
        ED_MODEL_BOOL(ForceAddToVisibileList);
        // The one entry that uses kModelPropsExistingID in place of the optional flag.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CModelProperties, SeasonVisibility),
                                   kSeasonVisibilityIDManagerKey, "SeasonVisibility", kModelPropsExistingID);
    });
    return table;
}

#undef ED_MODEL_BOOL
#undef ED_MODEL_FLOAT
#undef ED_MODEL_STR

}  // namespace

void CModelProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The version is ignored, so data of any version is handled with the same member list.
    ModelPropertiesTable().Serialize(serializer, this);
}

}  // namespace ED
