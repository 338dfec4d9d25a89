/*
 * Reads and writes the display settings of water: water types, shore waves with their key frames,
 * and animated bump textures. Plain members go through static member tables; CWaterProps then
 * reads two collections whose elements are registered by name and stored at the ID they receive.
 * It owns the ID managers for shore waves and water animations, which exist from construction on,
 * so they are there before Serialize needs them. The 255-scaled transparency values of a water
 * type are not serialized, so ComputeDerivedValues has to run after its members have been read or
 * changed.
 */
#include "EDisplay/Props/WaterDisplayProps.h"

#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kWaterDisplayPropsOptional = Tw::SerializationFlagOptional;
// Same value as kTerrainTexturesIDManagerKey in TerrainDisplayProps.h, repeated here. The two must
// stay equal, or water and terrain would name textures through different managers.
constexpr uint32_t kTerrainTexturesKey = 0x39987C54u;
// CWaterProps creates managers only for the shore-wave and water-animation keys, so the manager
// for this key has to come from elsewhere.
constexpr uint32_t kWaterTypesIDManagerKey = 0xA24F7C94u;

// value x 255, truncated toward zero and held in 0 .. 255.
int32_t ToByteRange(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // also a value that is no number
    // Both range checks come before the cast, because converting a float that does not fit the
    // integer type is undefined. 0.75 gives 191.25 and so 191; 1.2 gives 306 and is held at 255.
    if (scaled >= 255.0f) return 255;
    return static_cast<int32_t>(scaled);
}

// value x 255 truncated toward zero, held in the 32-bit range.
int32_t ToSigned255(float value) {
    const float scaled = value * 255.0f;
    // Only NaN differs from itself. It has to be caught here, since both range checks below are
    // false for it and it would reach the cast.
    if (scaled != scaled) return 0;
    // As a float this constant rounds up to 2147483648, so the test catches every value too large
    // for the cast; the next smaller float, 2147483520, still fits.
    if (scaled >= 2147483647.0f) return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 is not an int literal that a
    // minus sign could be applied to.
    if (scaled <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(scaled);
}

// Reads one collection of records that carry "id" and "value": every
// element is read into a fresh record; a named element is registered with
// its requested number and stored at the resulting ID, the vector growing
// with default records.  An element without a name (or ID 0) is dropped.
template <class T>
void ReadRecordCollection(Tw::ISerializer* serializer, Tw::CIDManager& ids, std::vector<T>& records,
                          const char* collection, const char* item) {
    // The 0 is the element count handed in, as this helper is used for reading only; the loop runs
    // on the count that comes back.
    const uint32_t count = serializer->BeginOfCollection(collection, 0, kWaterDisplayPropsOptional);
    for (uint32_t i = 0; i < count; ++i) {
        // Made anew for each element, so a member missing from one element cannot keep the value
        // of the element before it.
        T record;
        Tw::CStr name;
        uint32_t requested = 0;
        serializer->BeginOfBlock(item, 1, 1, 0);
        serializer->SerializeAttributeStr(name, "id", kWaterDisplayPropsOptional);
        serializer->SerializeAttributeUInt32(requested, "value", kWaterDisplayPropsOptional);
        record.Serialize(serializer, 1);
        // The block is closed before the two checks below, so a dropped element still leaves begin
        // and end calls paired for the next one.
        serializer->EndOfBlock();
        if (name.IsEmpty()) continue;
        // A number beyond the manager's limit is refused there (exception).
        const uint32_t id = ids.RegisterID(name, requested);
        if (id == 0) continue;
        // IDs need not arrive in order. An ID of 5 with an empty vector grows it to 6 entries, 0
        // to 4 being default records until their own elements turn up; a smaller ID later leaves
        // the size alone.
        if (records.size() < static_cast<size_t>(id) + 1) records.resize(static_cast<size_t>(id) + 1);
        // Replaces the whole record: if two elements end up at the same ID, the later one wins and
        // nothing is merged from the earlier one.
        records[id] = std::move(record);
    }
    serializer->EndOfCollection();
}

}  // namespace

void CShoreWaveKeyFrame::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CShoreWaveKeyFrame, Pos), "Pos", kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CShoreWaveKeyFrame, Alpha), "Alpha", kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CShoreWaveKeyFrame, Scale), "Scale", kWaterDisplayPropsOptional);
    });
    table.Serialize(serializer, this);
}

void CShoreWave::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = kWaterDisplayPropsOptional;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CShoreWave, ShoreWaveTex), kTerrainTexturesKey, "ShoreWaveTex", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CShoreWave, ShoreWaveTex2), kTerrainTexturesKey, "ShoreWaveTex2", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CShoreWave, ShoreWaveAnimDuration), "ShoreWaveAnimDuration", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CShoreWave, EffectName), "EffectName", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CShoreWave, EffectName2), "EffectName2", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CShoreWave, MeshScale), "MeshScale", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CShoreWave, TexScale), "TexScale", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CShoreWave, TexScale2), "TexScale2", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CShoreWave, AnimationType), "AnimationType", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CShoreWave, MeshType), "MeshType", o);
        // Both water type members hold IDs under the water types key, while the textures above use
        // the terrain texture key.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CShoreWave, WaterType), kWaterTypesIDManagerKey, "WaterType", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CShoreWave, WaterType2), kWaterTypesIDManagerKey, "WaterType2", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CShoreWave, IgnoreCount), "IgnoreCount", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CShoreWave, NumberOfRects), "NumberOfRects", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CShoreWave, RectYOffsetScale), "RectYOffsetScale", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CShoreWave, WaveMinLength), "WaveMinLength", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CShoreWave, WaveRandomAdditionalLength),
                                "WaveRandomAdditionalLength", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CShoreWave, WaveRandomScaleFactor), "WaveRandomScaleFactor", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CShoreWave, WaveRandomIgnoreCount), "WaveRandomIgnoreCount", o);
    });
    table.Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    // Reading into an object that already has key frames replaces them. Without this the new
    // frames would be appended to the old ones.
    if (reading) KeyFrames.clear();
    // When writing, this passes the real number of frames. When reading, the list has just been
    // cleared, so it passes 0 and the returned count drives the loop.
    const uint32_t count = serializer->BeginOfCollection("ShoreWaveKeyFrames", static_cast<uint32_t>(KeyFrames.size()),
                                                         kWaterDisplayPropsOptional);
    for (uint32_t i = 0; i < count; ++i) {
        // Each element is read before it is stored: a count from the file
        // sizes nothing.
        CShoreWaveKeyFrame frame = reading ? CShoreWaveKeyFrame() : KeyFrames[i];
        serializer->BeginOfBlock("ShoreWaveKeyFrame", 1, 1, 0);
        // Works on a copy in both directions: when writing, KeyFrames itself is not touched; when
        // reading, the finished copy is appended below.
        frame.Serialize(serializer, 1);
        serializer->EndOfBlock();
        if (reading) KeyFrames.push_back(frame);
    }
    serializer->EndOfCollection();
}

void CWaterAnimProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // These are the per-animation values; CWaterProps has similar members of its own, described in
    // a separate table.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CWaterAnimProps, BumpTexName), "BumpTexName",
                                    kWaterDisplayPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWaterAnimProps, BumpTexNum), "BumpTexNum", kWaterDisplayPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWaterAnimProps, AnimDuration), "AnimDuration",
                                kWaterDisplayPropsOptional);
    });
    table.Serialize(serializer, this);
}

CWaterTypeProps::CWaterTypeProps() {
    Color.Blue = Color.Green = Color.Red = Color.Alpha = 0xFF;
    // Calls the inner helper, not ComputeDerivedValues, because that would clear the alpha byte
    // just set. With the default members the results are about 2.55 for the factor, 0 for the
    // offset, 63 for the minimum and 191 for the maximum.
    ComputeTransparencyValues();
}

void CWaterTypeProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // None of the four derived members is listed, and reading does not refresh them. After a read
    // they still hold the values from before until ComputeDerivedValues is called.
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
        // The ID indexes the records returned by GetAnimProps, as CWaterProps registers its
        // animation names under the same key. ShoreWaveType and ShoreWaveType2 relate to
        // GetShoreWaves in the same way.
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
    // Drops whatever alpha was read or set by the constructor, so afterwards Color carries only
    // red, green and blue. DeepColor keeps its alpha.
    Color.Alpha = 0;
    ComputeTransparencyValues();
}

void CWaterTypeProps::ComputeTransparencyValues() {
    // Kept as a float and not clamped, since truncation would cost small factors most of their
    // value: 0.01 gives about 2.55, which would become 2.
    TransparencyFactor255 = TransparencyFactor * 255.0f;
    // The offset may be negative, so it is not held in the byte range as the two limits are: -0.1
    // gives about -25.5 and is stored as -25.
    TransparencyOffset255 = ToSigned255(TransparencyOffset);
    TransparencyMin255 = ToByteRange(TransparencyMin);
    TransparencyMax255 = ToByteRange(TransparencyMax);
}

// Serialize dereferences both managers without a check, so they must be created here and live as
// long as the object.
CWaterProps::CWaterProps()
    : m_ShoreWaves(std::make_unique<Tw::CIDManager>(kShoreWaveTypesIDManagerKey, nullptr)),
      m_WaterAnimations(std::make_unique<Tw::CIDManager>(kWaterAnimationsIDManagerKey, nullptr)) {}

// Defined here and not in the header, where CIDManager is only declared: unique_ptr needs the
// complete type to delete it.
CWaterProps::~CWaterProps() {
    // The managers leave the process-wide table with their destructors; the
    // records that name them go first.
    m_ShoreWaveRecords.clear();
    m_AnimRecords.clear();
    m_ShoreWaves.reset();
    m_WaterAnimations.reset();
}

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
    // Writing ends after the member table; the two collections below are only ever read.
    if (!serializer->IsReading()) return;
    // The record vectors are not cleared first. A second read overwrites the IDs it names and
    // leaves the other records in place.
    ReadRecordCollection(serializer, *m_ShoreWaves, m_ShoreWaveRecords, "ShoreWaves", "ShoreWave");
    ReadRecordCollection(serializer, *m_WaterAnimations, m_AnimRecords, "AnimPropsCollection", "AnimProps");
}

const CWaterTypeProps& CWaterProps::GetWaterTypeProps(uint32_t type) const {
    // Built by the constructor alone, so its derived values are filled in, but its Color keeps
    // alpha 0xFF, unlike a record that went through ComputeDerivedValues.
    static const CWaterTypeProps s_Default;
    return type < m_Types.size() ? m_Types[type] : s_Default;
}

}  // namespace ED
