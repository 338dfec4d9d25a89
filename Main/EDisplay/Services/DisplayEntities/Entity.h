#pragma once
// ED::CEntity: the display-side counterpart of one logic entity: the base
// of every display entity family.  It reads the logic entity only through
// EGL::IEntityDisplay, owns the display behaviors of its type (created in
// the order of the type's props, updated every frame by the turn they see),
// keeps the tint of its model and fades it with the fog of war.  The
// subclasses own the model clumps; the base has none.
//
// The visible-entity manager drives it: AttachToEntity, CreateBehaviours,
// CreateModel, InitBehaviours, then Update every frame, and at the end
// DestroyBehaviours and deletion (the destructor does both).

#include <cstdint>
#include <vector>

#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Sorting/DisplayEntityView.h"
#include "Platform/Kit/Core/Types.h"
#include "TwLib/Core/Object.h"

namespace EGL {
class IEntityDisplay;
}
namespace Platform::Kit {
class Atomic;
class Clump;
class Frame;
class HAnimHierarchy;
class Texture;
}  // namespace Platform::Kit

namespace ED {

class CEntityProps;
class CLoadedModel;
class IBehavior;
struct SEntityDisplayContext;

// The logic placement of an entity.
struct SLogicPlacement {
    float X = 0.0f, Y = 0.0f, Height = 0.0f;
    float Orientation = 0.0f;  // radians
    float Scale = 1.0f;
    uint8_t Flags = 0;
};

struct SSelectionCircle {
    float X = 0.0f, Y = 0.0f, Radius = 0.0f;
    Platform::Kit::Texture* Texture = nullptr;
};

// Placement flags.
inline constexpr uint32_t kPlacementSurfaceHeight = 0x1;
inline constexpr uint32_t kPlacementMoving = 0x2;
inline constexpr uint32_t kPlacementRecreate = 0x4;

// The time step (0.75 .. 1.25 seconds) a model's particle emitters are
// pre-run by at (x, y): 0.75 + 0.5 times the fraction of |x + y| / 1000.
float GetEmitterPreRun(float x, float y);

class CEntity : public Tw::IObject, public IVisibleDisplayEntity, public IDisplayEntityView {
public:
    static constexpr uint32_t kClassId = 0x2A5844BDu;

    CEntity();
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;
    // Deletes the behaviors still there and unlinks the entity.
    ~CEntity() override;

    // --- Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }

    // --- the display entity's operations
    virtual void AttachToEntity(EGL::IEntityDisplay* logic);
    virtual void CreateModel(uint32_t modelOverride) { (void)modelOverride; }
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override { (void)atomic, (void)pass; }
    virtual bool NeedsRecreation() const { return false; }
    void Update(uint32_t turn, float time) override;
    virtual void NotifyModelRemoved();
    virtual void BindModelData(EGL::IEntityDisplay* logic) = 0;
    virtual void GetPosition(float& x, float& y, float& height) const;
    virtual bool GetSelectionCircle(SSelectionCircle& circle) const {
        (void)circle;
        return false;
    }
    virtual void SetHeightOffset(float height) { (void)height; }
    virtual void SetClipHeight(float height) { (void)height; }
    float GetClipHeight(Platform::Kit::Clump* clump) const override {
        (void)clump;
        return -1.0f;
    }
    bool IsModelSwapPending() const override { return false; }
    Platform::Kit::Vec3 GetDirection(Platform::Kit::Clump* /*clump*/) const override { return {0.0f, 0.0f, -1.0f}; }
    virtual bool ConsumeChangeFlag() { return false; }
    virtual bool IsCameraCulled() const { return false; }
    virtual void SetCameraCulled(bool flag) { (void)flag; }
    virtual Platform::Kit::HAnimHierarchy* GetHierarchy() const { return nullptr; }
    virtual void UpdatePlacement(const SLogicPlacement& placement) { (void)placement; }
    virtual float GetModelHeight() const { return 0.0f; }
    using FrameList = std::vector<Platform::Kit::Frame*>;
    virtual void GetFireNodes(float fraction, FrameList& list) { SplitFireNodes(fraction, 0.0f, list, list); }
    virtual void GetFireNodesBetween(float upper, float lower, FrameList& list);
    virtual void SplitFireNodes(float upper, float lower, FrameList& upperList, FrameList& lowerList) {
        (void)upper, (void)lower, (void)upperList, (void)lowerList;
    }
    virtual void AfterUpdate() {}

    // --- for subclasses, behaviors and the display
    // The display around the entity (borrowed; set before AttachToEntity).
    void SetContext(const SEntityDisplayContext* context) { m_Context = context; }
    const SEntityDisplayContext* GetContext() const { return m_Context; }
    bool IsLogicEntityValid() const;
    // Leaves the placement as it was when the logic entity is gone.
    void GetLogicPlacement(SLogicPlacement& placement) const;
    void GetPositionAndAngle(float& x, float& y, float& height, float& orientation) const;
    bool GetClumpPosition(float& x, float& y, float& z) const;
    uint8_t GetAlpha() const;
    // Null without a main clump or model data.
    const char* GetModelName() const;
    float GetModelHalfSize(bool largerSide) const;
    void GetModelExtent(float& width, float& depth) const;
    void ApplyTerrainTint();
    void SetFogLevel(uint8_t level);
    void SetAlpha(uint32_t alpha);
    void RefreshPlacement();
    void CreateBehaviours(uint32_t& modelOverride);
    // Initialises the behaviours with their props, binds the model data and
    // pre-runs the model's particle emitters.
    void InitBehaviours();
    void DestroyBehaviours();
    void LinkIntoList(CEntity*& head);
    void UnlinkFromList();
    // The display props of the entity's type (null without).
    const CEntityProps* GetTypeProps() const;

    EGL::IEntityDisplay* GetLogic() const { return m_Logic; }
    uint32_t GetModelIdentifier() const { return m_ModelID; }
    Platform::Kit::Clump* GetMainClump() const { return m_MainClump; }
    CLoadedModel* GetMainModel() const;
    const std::vector<IBehavior*>& GetBehaviours() const { return m_Behaviours; }
    float GetOnScreenOffset() const { return m_OnScreenOffset; }
    uint32_t GetPlacementFlags() const { return m_PlacementFlags; }
    void SetPlacementFlags(uint32_t flags) { m_PlacementFlags = flags; }
    bool IsPlacementFrozen() const { return m_PlacementFrozen; }
    void SetPlacementFrozen(bool frozen) { m_PlacementFrozen = frozen; }
    bool IsHighlighted() const { return m_Highlighted; }
    void SetHighlighted(bool highlighted) { m_Highlighted = highlighted; }
    bool IsRememberedInFog() const { return m_RememberedInFog; }
    void SetRememberedInFog(bool remembered) { m_RememberedInFog = remembered; }
    int32_t GetLastUpdateTurn() const { return m_LastUpdateTurn; }
    // Blue, green, red, alpha.
    const uint8_t* GetTint() const { return m_Tint; }
    CEntity* GetNextInList() const { return m_Next; }

    // --- IVisibleDisplayEntity (the visible-entity manager's view)
    uint32_t GetEntityID() const override { return m_EntityID; }
    uint32_t GetModelID() const override { return m_ModelID; }
    bool IsMarkedForRecreation() const override { return (m_PlacementFlags & kPlacementRecreate) != 0; }
    int32_t GetRebuildRequests() const override { return NeedsRecreation() ? 2 : 0; }
    void SetOpacity(uint8_t opacity) override { SetFogLevel(opacity); }
    void UpdateBounds() override {}
    void RefreshColor() override { ApplyTerrainTint(); }
    bool GetModelPosition(float& x, float& y) const override;

    // --- IDisplayEntityView (the scene sorter's view)
    float GetDisplayHeight() const override { return GetModelHeight(); }
    void SetCloseUpHidden(bool hidden) override { SetCameraCulled(hidden); }
    bool IsVisibleInFoW() const override { return !m_RememberedInFog; }

protected:
    void SetMainClump(Platform::Kit::Clump* clump) { m_MainClump = clump; }
    void SetOnScreenOffset(float offset) { m_OnScreenOffset = offset; }

private:
    // Advances the emitters of the main clump's particle atomics by a step
    // that depends on where the entity stands, so that neighbours of one
    // type start out of step.
    void PreRunEmitters();

    const SEntityDisplayContext* m_Context = nullptr;
    EGL::IEntityDisplay* m_Logic = nullptr;
    uint32_t m_EntityID = 0;
    uint32_t m_ModelID = 0;
    Platform::Kit::Clump* m_MainClump = nullptr;
    float m_OnScreenOffset = 0.0f;
    bool m_PlacementFrozen = false;
    bool m_Highlighted = false;
    bool m_RememberedInFog = false;
    uint32_t m_PlacementFlags = 0;
    int32_t m_LastUpdateTurn = 0;
    bool m_Updated = false;
    std::vector<IBehavior*> m_Behaviours;
    CEntity** m_ListHead = nullptr;
    CEntity* m_Prev = nullptr;
    CEntity* m_Next = nullptr;
    uint8_t m_Tint[4] = {255, 255, 255, 255};
};

}  // namespace ED
