/*
 * Loads and saves the display-wide settings and supplies the file loader that other display
 * settings use as well. Load passes the object to LoadDisplayConfigFile, which has it serialized
 * from the file's root element. Serialize handles the plain members through a shared member table,
 * then the mini-map colours and the preload folders by hand. The packed shadow colour is not in
 * the file: it is derived from ShadowStrength, so it has to be rebuilt whenever that member
 * changes.
 */
#include "EDisplay/Config/DisplayProps.h"

#include <algorithm>

#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace ED {
namespace {

constexpr uint32_t kDisplayPropsOptional = Tw::SerializationFlagOptional;

// These macros use the member's own name as its name in the file, so renaming a member changes the
// file format.
#define ED_DISPLAY_FLOAT(member) \
    Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CDisplayProps, member), #member, kDisplayPropsOptional)
#define ED_DISPLAY_COLOR(member)                                                                      \
    Tw::InitMemberDescMemberObject<TwRw::CRwRGBA>(b.Next(), TW_MEMBER_OFFSET(CDisplayProps, member), #member, \
                                                  kDisplayPropsOptional)
#define ED_DISPLAY_ID(member, key) \
    Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CDisplayProps, member), key, #member, kDisplayPropsOptional)

// Built on the first call and shared by all CDisplayProps objects; it holds member offsets, not
// values.
Tw::CMemberTable& DisplayPropsTable() {
    // ShadowRasterSize is one member: it is read from the first element of
    // that name and written once.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CDisplayProps, ShadowBlur), "ShadowBlur", kDisplayPropsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CDisplayProps, ShadowRasterSize), "ShadowRasterSize",
                                 kDisplayPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CDisplayProps, FogOfWarNeverSeenLuminance),
                                "FogOfWarNeverSeenLuminance", kDisplayPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CDisplayProps, FogOfWarSeenLuminance),
                                "FogOfWarSeenLuminance", kDisplayPropsOptional);
        // ID members each name the manager their IDs belong to: textures use the effect textures'
        // key, models the models' key.
        ED_DISPLAY_ID(ApproachPointTexture, kEffectTexturesIDManagerKey);
        ED_DISPLAY_ID(BuildingAreaTextureId, kEffectTexturesIDManagerKey);
        ED_DISPLAY_ID(CommandAcknowledgementModel, kModelsIDManagerKey);
        ED_DISPLAY_ID(RangeIndicatorModel, kModelsIDManagerKey);
        ED_DISPLAY_ID(BorderPinModel, kModelsIDManagerKey);
        ED_DISPLAY_ID(MapEdgePinModel, kModelsIDManagerKey);
        ED_DISPLAY_FLOAT(ShadowStrength);
        ED_DISPLAY_FLOAT(AuraRadius);
        ED_DISPLAY_FLOAT(AuraHeight);
        ED_DISPLAY_FLOAT(SpeedTreeAuraRadius);
        ED_DISPLAY_FLOAT(SelectionRadiusScaleForModelsWithDecal);
        ED_DISPLAY_FLOAT(CommandAcknowledgementDuration);
        ED_DISPLAY_FLOAT(IceThawDelay);
        ED_DISPLAY_FLOAT(IceThawTime);
        ED_DISPLAY_FLOAT(IceTransitionTime);
        ED_DISPLAY_FLOAT(SnowThawDelay);
        ED_DISPLAY_FLOAT(SnowThawTime);
        ED_DISPLAY_FLOAT(SnowTransitionTime);
        ED_DISPLAY_FLOAT(DryDelay);
        ED_DISPLAY_FLOAT(DryTime);
        ED_DISPLAY_FLOAT(WetTransitionTime);
        ED_DISPLAY_FLOAT(CloseupCullingMargin);
        ED_DISPLAY_FLOAT(LodDefaultDistance);
        ED_DISPLAY_FLOAT(MonsunWaterTransparency);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CDisplayProps, AuraTexture), "AuraTexture", kDisplayPropsOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CDisplayProps, EnvironmentTexture),
                                    "EnvironmentTexture", kDisplayPropsOptional);
        ED_DISPLAY_COLOR(InvalidPositionColorModulate);
        ED_DISPLAY_COLOR(InvalidPositionColorEmissive);
        ED_DISPLAY_COLOR(NeutralBorderPinColor);
        ED_DISPLAY_COLOR(ClearColor);
        ED_DISPLAY_COLOR(MonsunWaterColor);
        ED_DISPLAY_COLOR(MonsunDeepWaterColor);
    });
    return table;
}

#undef ED_DISPLAY_FLOAT
#undef ED_DISPLAY_COLOR
#undef ED_DISPLAY_ID

}  // namespace

// m_ShadowColor starts at 0, which does not match the default strength, so the setter is run to
// pack it: 0.75 x 255 is 191.25, cut to 191 (0xBF), giving 0xBFBFBFBF.
CDisplayProps::CDisplayProps() { SetShadowStrength(0.75f); }

void CDisplayProps::SetShadowStrength(float strength) {
    ShadowStrength = strength >= 0.0f ? std::min(strength, 1.0f) : 0.0f;  // NaN gives 0
    const auto byte = static_cast<uint32_t>(ShadowStrength * 255.0f);
    // The multiplication copies the byte into all four places. The clamp keeps it at 255 or less,
    // so no place carries into the next.
    m_ShadowColor = byte * 0x01010101u;
}

void CDisplayProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table covers only the fixed members; the two lists vary in length and follow it.
    DisplayPropsTable().Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    const uint32_t colorCount = serializer->BeginOfCollection(
        "MiniMapColors", static_cast<uint32_t>(MiniMapColors.size()), kDisplayPropsOptional);
    if (reading) {
        // Reading replaces the list, so loading again does not append a second set of colours.
        MiniMapColors.clear();
        for (uint32_t i = 0; i < colorCount; ++i) {
            // Each colour starts as opaque black, so nothing carries over from the one before.
            TwRw::CRwRGBA color{0, 0, 0, 255};
            serializer->BeginOfBlock("MiniMapColor", 1, 1, 0);
            color.Serialize(serializer, 1);
            serializer->EndOfBlock();
            MiniMapColors.push_back(color);
        }
    } else {
        for (TwRw::CRwRGBA& color : MiniMapColors) {
            // The same block name and order as in the reading branch, so that a written list can
            // be read back.
            serializer->BeginOfBlock("MiniMapColor", 1, 1, 0);
            color.Serialize(serializer, 1);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    const uint32_t folderCount = serializer->BeginOfCollection(
        "PreLoadModels", static_cast<uint32_t>(PreLoadModels.size()), kDisplayPropsOptional);
    if (reading) {
        PreLoadModels.clear();
        for (uint32_t i = 0; i < folderCount; ++i) {
            Tw::CStr folder;
            // Unlike the collection around it, a folder entry is not marked optional.
            serializer->SerializeStr(folder, "Folder", 0);
            PreLoadModels.push_back(folder);
        }
    } else {
        for (Tw::CStr& folder : PreLoadModels) serializer->SerializeStr(folder, "Folder", 0);
    }
    serializer->EndOfCollection();
    // The table stores ShadowStrength directly, past SetShadowStrength, so the value may be out of
    // range and the packed colour is out of date. A strength of 1.5 in the file becomes 1 here,
    // and the colour 0xFFFFFFFF. Code that assigns the member itself has to make the same call.
    if (reading) ReapplyShadowStrength();
}

void CDisplayProps::Load(Tw::IFileSystem& fileSystem) {
    LoadDisplayConfigFile(*this, fileSystem, kDisplayPropsFile, kDisplayPropsRoot);
}

// CBuildingEffectsProps::Load uses this too. The caller is not told that a file was missing: the
// object just keeps the values it had.
void LoadDisplayConfigFile(Tw::IObject& object, Tw::IFileSystem& fileSystem, const char* path, const char* root) {
    const Tw::CStr name(path);
    // Only a file counts; a directory of that name is treated as missing.
    if (!Tw::Exists(fileSystem, name, Tw::ExistsNoDirectories)) return;
    Tw::LoadObjectFromXml(&object, fileSystem, name, root);
}

}  // namespace ED
