#pragma once
// Display props of the water types: ED::CWaterTypeProps (one water type's
// colours, transparency and bump values, with four values derived from
// them) and ED::CWaterProps (the `Display` block of Config\Water.xml with the
// table of water types).  Only the data is kept here.

#include <cstdint>
#include <memory>
#include <vector>

#include "TwLib/Core/ValueTypes.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace ED {

constexpr uint32_t kShoreWaveTypesIDManagerKey = 0xE7E7BA54u;
constexpr uint32_t kWaterAnimationsIDManagerKey = 0x35DD66A4u;

class CWaterTypeProps {
public:
    CWaterTypeProps();

    Tw::CARGB Color;      // 0xFFFFFFFF when new
    Tw::CARGB DeepColor;
    float TransparencyFactor = 0.01f;
    float TransparencyOffset = 0.0f;
    float TransparencyMin = 0.25f;
    float TransparencyMax = 0.75f;
    bool DrawShoreWave = false;
    bool Freezes = false;
    uint32_t WaterAnimId = 0;        // water animation names
    uint32_t WaterNormalLayer2 = 0;  // terrain texture names
    float WindSpeedFactor = 0.0f;
    float WindBumpFactor = 0.0f;
    float BumpFactor = 0.4f;
    bool Flowing = false;
    uint32_t ShoreWaveType = 0;   // shore-wave names
    uint32_t ShoreWaveType2 = 0;
    Tw::CStr EffectName;

    // Derived from the members above (at construction and by
    // ComputeDerivedValues).
    float TransparencyFactor255 = 0.0f;
    int32_t TransparencyOffset255 = 0;
    int32_t TransparencyMin255 = 0;
    int32_t TransparencyMax255 = 0;

    // The member table, each member optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    // Clears the alpha byte of Color; the factor x 255 as float, the offset
    // x 255 truncated, the minimum and maximum x 255 truncated and held in
    // 0 .. 255.
    void ComputeDerivedValues();

private:
    void ComputeTransparencyValues();
};

// One key frame of a shore wave's texture-offset animation.
class CShoreWaveKeyFrame {
public:
    float Pos = 0.0f;
    float Alpha = 0.0f;
    float Scale = 0.0f;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// The look of one kind of shore wave (`ShoreWave` elements).
class CShoreWave {
public:
    std::vector<CShoreWaveKeyFrame> KeyFrames;
    Tw::CStr EffectName;
    Tw::CStr EffectName2;
    uint32_t ShoreWaveTex = 0;   // terrain texture names
    uint32_t ShoreWaveTex2 = 0;
    float ShoreWaveAnimDuration = 0.0f;
    float MeshScale = 300.0f;
    float TexScale = 300.0f;
    float TexScale2 = 300.0f;
    int32_t AnimationType = 0;
    int32_t MeshType = 0;
    uint32_t WaterType = 0;      // water types
    uint32_t WaterType2 = 0;
    int32_t IgnoreCount = 0;
    int32_t WaveRandomIgnoreCount = 5;
    float RectYOffsetScale = 0.0f;
    int32_t NumberOfRects = 0;
    int32_t WaveMinLength = 15;
    int32_t WaveRandomAdditionalLength = 20;
    float WaveRandomScaleFactor = 0.9f;

    // The member table, then the "ShoreWaveKeyFrames" collection (optional
    // when reading; written as it is read).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

// One animated water bump texture (`AnimProps` elements).
class CWaterAnimProps {
public:
    Tw::CStr BumpTexName;
    int32_t BumpTexNum = 0;
    float AnimDuration = 0.0f;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CWaterProps {
public:
    // Creates the shore-wave and water-animation ID managers under their keys.
    CWaterProps();
    CWaterProps(const CWaterProps&) = delete;
    CWaterProps& operator=(const CWaterProps&) = delete;
    ~CWaterProps();

    uint32_t ReflectionRasterSize = 0;
    float WaterFlowSpeed = 0.0f;
    Tw::CStr WaterBumpTexName;
    int32_t WaterBumpTexNum = 0;
    float WaterAnimDuration = 0.0f;
    Tw::CStr SkyTexName;

    // The member table (each member optional); when reading, then the
    // "ShoreWaves" and "AnimPropsCollection" collections, whose elements are
    // stored at the number their "id" gets in the matching ID manager.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    // Indexed by shore-wave ID and water-animation ID; index 0 is unused.
    const std::vector<CShoreWave>& GetShoreWaves() const { return m_ShoreWaveRecords; }
    const std::vector<CWaterAnimProps>& GetAnimProps() const { return m_AnimRecords; }
    std::vector<CShoreWave>& GetShoreWaves() { return m_ShoreWaveRecords; }

    Tw::CIDManager* GetWaterTypeIDManager() const { return m_WaterTypes; }
    void SetWaterTypeIDManager(Tw::CIDManager* manager) { m_WaterTypes = manager; }
    Tw::CIDManager* GetShoreWaveIDManager() const { return m_ShoreWaves.get(); }
    Tw::CIDManager* GetWaterAnimationIDManager() const { return m_WaterAnimations.get(); }

    // The record of a type; a shared default record for an ID beyond the list.
    const CWaterTypeProps& GetWaterTypeProps(uint32_t type) const;
    std::vector<CWaterTypeProps>& GetWaterTypes() { return m_Types; }
    const std::vector<CWaterTypeProps>& GetWaterTypes() const { return m_Types; }

private:
    Tw::CIDManager* m_WaterTypes = nullptr;
    std::unique_ptr<Tw::CIDManager> m_ShoreWaves;
    std::unique_ptr<Tw::CIDManager> m_WaterAnimations;
    std::vector<CWaterTypeProps> m_Types;
    std::vector<CShoreWave> m_ShoreWaveRecords;
    std::vector<CWaterAnimProps> m_AnimRecords;
};

}  // namespace ED
