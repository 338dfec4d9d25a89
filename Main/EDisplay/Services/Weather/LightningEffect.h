#pragma once
// ED::CDisplayEffectLightning: a lightning bolt at the effect's place,
// built once from textured pieces in the vertical plane across the view
// and drawn in immediate mode, additively.  The main bolt climbs from the
// ground in pieces that lean to one side or the other, forking now and
// then into branches that grow downward and thin out; its brightness
// flashes twice over the effect's duration.  Pieces come from three groups
// of the effect's textures: forks (0, 1), pieces of one lean (2, 3) and of
// the other (4 on), so a bolt needs at least five textures; with fewer it
// has none.

#include <cstdint>
#include <vector>

#include "EDisplay/Services/Effects/Effect.h"
#include "Platform/Common/Rand15.h"
#include "Platform/Kit/Im3D/Im3D.h"

namespace Platform::Kit {
class Texture;
}

namespace ED {

// The grey level (0 .. 255) of a bolt `elapsed` seconds after its start
// with a duration in turns: each half of the duration rises for three
// quarters and falls for one, never below a tenth.  Duration 0: full.
uint8_t LightningFlashLevel(float elapsed, int32_t duration);

class CDisplayEffectLightning final : public IEffect {
public:
    static constexpr uint32_t kClassId = 0x72C52353u;
    static constexpr uint32_t kMaxSegments = 1000;
    static constexpr float kMaxHeight = 8000.0f;
    static constexpr uint32_t kMinTextures = 5;

    CDisplayEffectLightning() = default;
    CDisplayEffectLightning(const CDisplayEffectLightning&) = delete;
    CDisplayEffectLightning& operator=(const CDisplayEffectLightning&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The lightning keeps nothing to save: writing it does nothing.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Init(const EGL::IEffectDisplay* view, const CEffectProps* props) override;
    void Update(uint32_t turn, float time) override;
    void Render() override;

    uint32_t GetSegmentCount() const { return m_SegmentCount; }
    const std::vector<Platform::Kit::Im3DVertex>& GetVertices() const { return m_Vertices; }
    // The bolt's own 2D points (u across, v up) of segment k's four corners.
    const std::vector<float>& GetPlanePoints() const { return m_PlanePoints; }
    uint32_t GetSegmentTexture(uint32_t k) const { return m_SegmentTextures[k]; }

private:
    struct SPiece {
        float Width = 1, Height = 1;  // the raster's proportions, the larger side 1
    };
    SPiece PieceOf(uint32_t texture) const;
    void MainBolt(float a, float b, int32_t side, float scale);
    void Branch(float x, float y, int32_t side, float scale);
    bool AddSegment(float x0, float y0, float x1, float y1, uint32_t texture);
    uint32_t PickForkPiece();
    uint32_t PickSidePiece(int32_t side);
    // rand() and rnd(a, b) of the bolt's own 15-bit generator.
    uint32_t Rand();
    float Rnd(float a, float b);

    std::vector<Platform::Kit::Texture*> m_Textures;  // the props' textures (the context keeps them)
    uint32_t m_SegmentCount = 0;
    std::vector<Platform::Kit::Im3DVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    std::vector<uint32_t> m_SegmentTextures;
    std::vector<float> m_PlanePoints;
    Platform::Gfx::Vec3 m_Origin{}, m_Right{1, 0, 0};
    // Seeded from the effect's start turn and place: each bolt its own
    // shape, and the process's generator left alone.
    Platform::Rand15 m_Random;
};

}  // namespace ED
