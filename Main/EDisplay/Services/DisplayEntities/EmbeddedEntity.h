#pragma once
// ED::CEmbeddedEntity: a static display entity set into the ground (a
// cliff, a pit).  Its model carries a seam, the ring where it meets the
// landscape; the entity builds a ground mesh that closes the gap between
// the seam and the surrounding terrain (the band between the seam and the
// ring of tile corners around it, and a quad per footprint tile), draws it
// with the "EmbeddedSeam" effect blending the terrain textures above and
// below the seam, and builds it again when the terrain around it changes.

#include <cstdint>

#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EDisplay/Services/DisplayEntities/EmbeddedGroundMesh.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/Effect.h"

namespace ED {

class CEmbeddedEntityProps;
struct SOutlineTerrain;

// A terrain texture as the ground mesh draws it.
struct SGroundTexture {
    Platform::Kit::Texture* Texture = nullptr;
    float Scale = 0.0f;  // texture coordinates per world unit
    uint32_t ColorModifiers[2] = {0, 0};
};

// The display's ground under embedded entities.
class IEmbeddedGroundServices : public IEmbeddedGroundQueries {
public:
    // The landscape and terrain types a footprint is placed on (null: no
    // landscape).
    virtual const SOutlineTerrain* GetOutlineTerrain() const = 0;
    // Makes a terrain texture record's textures load.
    virtual void RequestTerrainTexture(uint32_t record) = 0;
    virtual SGroundTexture GetTerrainTexture(uint32_t record) const = 0;
    // The 4 x 4 transition atlas.
    virtual Platform::Kit::Texture* GetTransitionTexture() const = 0;
    virtual SColor4 GetColorModifier(uint32_t id) = 0;
    // Emitted after the terrain changed (null: never).
    virtual Tw::CSignal0* GetTerrainChangedSignal() = 0;
    // While it is emitted: whether the terrain of a block (32 x 32 tiles)
    // changed.
    virtual bool IsBlockChanged(int32_t column, int32_t row) const = 0;
};

class CEmbeddedEntity : public CDisplayStaticEntity {
public:
    static constexpr uint32_t kClassId = 0x89D3E884u;

    CEmbeddedEntity();
    // Stops listening to the terrain and destroys the ground clump.
    ~CEmbeddedEntity() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The static model, then the ground mesh.
    void CreateModel(uint32_t modelOverride) override;
    // Binds the terrain textures and colours of the seam to the effect.
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;

    // Builds the ground clump for the model's footprint at the entity's
    // place (none for a model that is not embedded or has no footprint
    // there).
    void BuildEmbeddedGround();
    // The ground of an entity whose logic entity is gone is dropped; the
    // ground of one whose block or a neighbour block changed is built anew.
    void OnTerrainChanged();

    Platform::Kit::Clump* GetGroundClump() const { return m_Ground; }
    const CEmbeddedEntityProps* GetEmbeddedProps() const { return m_EmbeddedProps; }
    uint32_t GetUpperTexture() const { return m_UpperTexture; }
    uint32_t GetLowerTexture() const { return m_LowerTexture; }

private:
    void DestroyGround();
    void Listen();

    const CEmbeddedEntityProps* m_EmbeddedProps = nullptr;
    Platform::Kit::Clump* m_Ground = nullptr;
    // "g_DeltaTextureCoordinatePerXY", "g_TransitionTexture",
    // "g_GroundTexture", "g_GroundTexture2", "g_UpperColorModifier0",
    // "g_UpperColorModifier1", "g_LowerColorModifier0",
    // "g_LowerColorModifier1".
    TwRw::CEffectParameterHandle m_Parameters[8];
    uint32_t m_UpperTexture = 0;
    uint32_t m_LowerTexture = 0;
    Tw::CSignal0* m_TerrainChanged = nullptr;
};

// The ground mesh as a clump: one atomic that the clump itself does not
// render (the render lists draw it as a ground seam), with white and
// magenta materials, its triangles all white.  Null for an empty mesh.
Platform::Kit::Clump* CreateGroundClump(const SGroundMesh& mesh);

}  // namespace ED
