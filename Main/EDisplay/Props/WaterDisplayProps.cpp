#include "EDisplay/Props/WaterDisplayProps.h"

#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kWaterDisplayPropsOptional = Tw::SerializationFlagOptional;
constexpr uint32_t kTerrainTexturesKey = 0x39987C54u;

// value x 255, truncated toward zero and held in 0 .. 255.
int32_t ToByteRange(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // also a value that is no number
    if (scaled >= 255.0f) return 255;
    return static_cast<int32_t>(scaled);
}

// value x 255 truncated toward zero, held in the 32-bit range.
int32_t ToSigned255(float value) {
    const float scaled = value * 255.0f;
    if (scaled != scaled) return 0;
    if (scaled >= 2147483647.0f) return 2147483647;
    if (scaled <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(scaled);
}

}  // namespace

CWaterTypeProps::CWaterTypeProps() {
    Color.Blue = Color.Green = Color.Red = Color.Alpha = 0xFF;
    ComputeTransparencyValues();
}

void CWaterTypeProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, TransparencyFactor), "TransparencyFactor",
                                kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, TransparencyOffset), "TransparencyOffset",
                                kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, TransparencyMin), "TransparencyMin",
                                kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, TransparencyMax), "TransparencyMax",
                                kWaterDisplayPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, DrawShoreWave), "DrawShoreWave", kWaterDisplayPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, Freezes), "Freezes", kWaterDisplayPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, WaterAnimId),
                                   kWaterAnimationsIDManagerKey, "WaterAnimId", kWaterDisplayPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, WaterNormalLayer2), kTerrainTexturesKey,
                                   "WaterNormalLayer2", kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, WindSpeedFactor), "WindSpeedFactor",
                                kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, WindBumpFactor), "WindBumpFactor",
                                kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, BumpFactor), "BumpFactor", kWaterDisplayPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, Flowing), "Flowing", kWaterDisplayPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, ShoreWaveType),
                                   kShoreWaveTypesIDManagerKey, "ShoreWaveType", kWaterDisplayPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, ShoreWaveType2),
                                   kShoreWaveTypesIDManagerKey, "ShoreWaveType2", kWaterDisplayPropsOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, EffectName), "EffectName", kWaterDisplayPropsOptional);
        Tw::InitMemberDescMemberObject<Tw::CARGB>(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, DeepColor), "DeepColor",
                                                  kWaterDisplayPropsOptional);
        Tw::InitMemberDescMemberObject<Tw::CARGB>(b.Next(), TW_MEMBER_OFFSET(CWaterTypeProps, Color), "Color",
                                                  kWaterDisplayPropsOptional);
    });
    table.Serialize(serializer, this);
}

void CWaterTypeProps::ComputeDerivedValues() {
    Color.Alpha = 0;
    ComputeTransparencyValues();
}

void CWaterTypeProps::ComputeTransparencyValues() {
    TransparencyFactor255 = TransparencyFactor * 255.0f;
    TransparencyOffset255 = ToSigned255(TransparencyOffset);
    TransparencyMin255 = ToByteRange(TransparencyMin);
    TransparencyMax255 = ToByteRange(TransparencyMax);
}

CWaterProps::CWaterProps()
    : m_ShoreWaves(std::make_unique<Tw::CIDManager>(kShoreWaveTypesIDManagerKey, nullptr)),
      m_WaterAnimations(std::make_unique<Tw::CIDManager>(kWaterAnimationsIDManagerKey, nullptr)) {}

CWaterProps::~CWaterProps() = default;

void CWaterProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CWaterProps, ReflectionRasterSize), "ReflectionRasterSize",
                                 kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterProps, WaterFlowSpeed), "WaterFlowSpeed", kWaterDisplayPropsOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWaterProps, WaterBumpTexName), "WaterBumpTexName",
                                    kWaterDisplayPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWaterProps, WaterBumpTexNum), "WaterBumpTexNum",
                                kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterProps, WaterAnimDuration), "WaterAnimDuration",
                                kWaterDisplayPropsOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWaterProps, SkyTexName), "SkyTexName", kWaterDisplayPropsOptional);
    });
    table.Serialize(serializer, this);
}

const CWaterTypeProps& CWaterProps::GetWaterTypeProps(uint32_t type) const {
    static const CWaterTypeProps s_Default;
    return type < m_Types.size() ? m_Types[type] : s_Default;
}

}  // namespace ED
