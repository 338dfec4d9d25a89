#pragma once
// ED::CDisplayProps: Config\Display.xml, the display-wide settings read
// when the display base is built (shadow, fog of war, auras, weather times,
// colours, the mini-map colours and the folders whose models are preloaded).

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"
#include "TwLib/Strings/Str.h"
#include "TwRwExt/Utils/RwMembers.h"

namespace Tw {
class IFileSystem;
}

namespace ED {

inline constexpr const char* kDisplayPropsFile = "Config\\Display.xml";
inline constexpr const char* kDisplayPropsRoot = "root";

class CDisplayProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x3A0F51D7u;

    CDisplayProps();

    bool ShadowBlur = false;
    uint32_t ShadowRasterSize = 64;
    int32_t FogOfWarNeverSeenLuminance = 32;
    int32_t FogOfWarSeenLuminance = 128;
    uint32_t ApproachPointTexture = 0;
    uint32_t BuildingAreaTextureId = 0;
    uint32_t CommandAcknowledgementModel = 0;
    uint32_t RangeIndicatorModel = 0;
    uint32_t BorderPinModel = 0;
    uint32_t MapEdgePinModel = 0;
    float ShadowStrength = 0.75f;
    float AuraRadius = 100.0f;
    float AuraHeight = 20.0f;
    float SpeedTreeAuraRadius = 200.0f;
    float SelectionRadiusScaleForModelsWithDecal = 1.0f;
    float CommandAcknowledgementDuration = 2.0f;
    float IceThawDelay = 2.0f;
    float IceThawTime = 18.0f;
    float IceTransitionTime = 16.0f;
    float SnowThawDelay = 8.0f;
    float SnowThawTime = 18.0f;
    float SnowTransitionTime = 26.0f;
    float DryDelay = 7.0f;
    float DryTime = 5.0f;
    float WetTransitionTime = 6.0f;
    float CloseupCullingMargin = 700.0f;
    float LodDefaultDistance = 4000.0f;
    float MonsunWaterTransparency = 0.5f;  // the file is expected to give it
    Tw::CStr AuraTexture;
    Tw::CStr EnvironmentTexture;
    TwRw::CRwRGBA InvalidPositionColorModulate{255, 0, 0, 255};
    TwRw::CRwRGBA InvalidPositionColorEmissive{127, 0, 0, 255};
    TwRw::CRwRGBA NeutralBorderPinColor{64, 64, 64, 255};
    TwRw::CRwRGBA ClearColor{0, 0, 0, 0};
    TwRw::CRwRGBA MonsunWaterColor{0, 0, 0, 255};
    TwRw::CRwRGBA MonsunDeepWaterColor{0, 0, 0, 255};

    std::vector<TwRw::CRwRGBA> MiniMapColors;
    std::vector<Tw::CStr> PreLoadModels;

    // The packed shadow colour: trunc(ShadowStrength x 255) in each of its
    // four bytes.
    uint32_t GetShadowColor() const { return m_ShadowColor; }
    // Stores the strength clamped to 0..1 (0 for no number) and packs the
    // shadow colour from it.
    void SetShadowStrength(float strength);
    // SetShadowStrength with the stored value (after the members were read).
    void ReapplyShadowStrength() { SetShadowStrength(ShadowStrength); }

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The members, then "MiniMapColors" and "PreLoadModels".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Reads Config\Display.xml: a missing file keeps the defaults; a
    // malformed one raises the foundation's error.
    void Load(Tw::IFileSystem& fileSystem);

private:
    uint32_t m_ShadowColor = 0;
};

// Opens path's root element and serializes object from it; nothing when the
// file does not exist.
void LoadDisplayConfigFile(Tw::IObject& object, Tw::IFileSystem& fileSystem, const char* path, const char* root);

}  // namespace ED
