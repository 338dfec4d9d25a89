/*
 * Answers limit questions by building a fresh set of quality options from the stored card
 * description for each query, so no result is carried from one call to the next. Level ranges come
 * back as quality records and are turned into the editor's levels through one index-to-field
 * table, which serves both directions of the conversion.
 */
#include "MapEditor/DisplayLimits/DisplayRenderLimits.h"

namespace {

// The order of this list is the mapping: entry i has to be the field for quality option i, so
// index 4 is Terrain. If QualityOptionCount grew without a new entry here, the last pointers would
// be null and the conversion loops would dereference them.
int32_t* LevelAt(SRenderLevels& levels, int index) {
    int32_t* fields[ED::QualityOptionCount] = {&levels.Reflections,      &levels.Ornamental,   &levels.Occlusion,
                                               &levels.ShadowMapSize,    &levels.Terrain,      &levels.AnimationQuality,
                                               &levels.Anisotropy,       &levels.EdgeSmoothing, &levels.Clutter,
                                               &levels.Shader};
    return fields[index];
}

}  // namespace

ED::SRenderQuality ToRenderQuality(const SRenderLevels& levels) {
    // LevelAt hands out writable pointers, so a const argument is read through a copy.
    SRenderLevels copy = levels;
    ED::SRenderQuality quality;
    for (int i = 0; i < ED::QualityOptionCount; ++i) quality.Values[i] = *LevelAt(copy, i);
    return quality;
}

SRenderLevels ToRenderLevels(const ED::SRenderQuality& quality) {
    SRenderLevels levels;
    for (int i = 0; i < ED::QualityOptionCount; ++i) *LevelAt(levels, i) = quality.Values[i];
    return levels;
}

void CDisplayRenderLimits::GetLevelRange(bool lowEnd, SRenderLevels& minimum, SRenderLevels& maximum) const {
    ED::SQualityHardware hardware = m_Hardware;
    // The argument can only add the flag: a card already marked keeps it when lowEnd is false, and
    // m_Hardware itself stays unchanged.
    hardware.LowShader = hardware.LowShader || lowEnd;
    const ED::CRenderQualityOptions options(hardware, nullptr);
    minimum = ToRenderLevels(options.GetHardwareMin());
    maximum = ToRenderLevels(options.GetHardwareMax());
}

int32_t CDisplayRenderLimits::GetTerrainLimit(int32_t textureLevel, bool noShader) const {
    return ED::CRenderQualityOptions(m_Hardware, nullptr).MaxTerrainQuality(textureLevel, noShader);
}

int32_t CDisplayRenderLimits::GetShadowLimit(int32_t textureLevel, int32_t terrain, bool noShader) const {
    return ED::CRenderQualityOptions(m_Hardware, nullptr).MaxShadowMapSize(textureLevel, terrain, noShader);
}

int32_t CDisplayRenderLimits::GetReflectionLimit(int32_t textureLevel, int32_t terrain, int32_t shadowMapSize,
                                                 bool noShader) const {
    return ED::CRenderQualityOptions(m_Hardware, nullptr).MaxReflections(textureLevel, terrain, shadowMapSize,
                                                                          noShader);
}
