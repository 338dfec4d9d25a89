/*
 * Animates a model with a skeleton and swaps it for the type's LOD model by camera distance.
 * CreateModel chooses the start animation once and keeps it in m_StartAnimation; Update asks
 * GetLodCandidate which model is due and, after a swap, binds that same animation to the new
 * clump. The swap runs before the base update, so the behaviours work on the clump that will be
 * drawn.
 */
#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/DisplayEntities/CameraDistance.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {

void CDisplaySettler::CreateModel(uint32_t modelOverride) {
    CDisplayStaticWithHierarchy::CreateModel(modelOverride);
    const CEntityProps* props = GetDisplayProps();
    const CLoadedModel* model = GetMainModel();
    m_StartAnimation = model != nullptr ? model->DefaultAnimation : 0;
    // Animation 0 counts as none, so the type's first animation only steps in when the model has
    // no default.
    if (m_StartAnimation == 0 && props != nullptr && !props->Anims.empty()) m_StartAnimation = props->Anims.front();
    const SEntityDisplayContext* context = GetContext();
    const bool screenshot = context != nullptr && context->ScreenshotMode && context->ScreenshotMode();
    if (props != nullptr && props->HasMapEditorModel && screenshot) {
        m_StartAnimation = 0;
        return;
    }
    BindSkinAndAnimate(GetMainClump(), GetHierarchy(), m_StartAnimation, model != nullptr ? model->Flags : 0);
}

uint32_t CDisplaySettler::GetLodCandidate() const {
    const CEntityProps* props = GetDisplayProps();
    const SEntityDisplayContext* context = GetContext();
    // Written as a negated comparison so that a NaN distance is refused along with zero and
    // negative ones.
    if (props == nullptr || context == nullptr || !(props->LodDistance > 0.0f)) return 0;
    // Entities shown with another model (a player's, say) keep it.
    if (GetModelIdentifier() != 0 && GetModelIdentifier() != props->Model) return 0;
    if (context->ForceLod && context->ForceLod()) return props->LodModel;
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    uint64_t squared = 0;
    if (!CameraDistanceSquared(*context, placement.X, placement.Y, squared)) return props->Model;
    // Comparing squares saves a root: with LodDistance 40 the limit is 1600, so 2500 gives the LOD
    // model and exactly 1600 still gives the full one.
    const auto lod = static_cast<double>(props->LodDistance);
    return static_cast<double>(squared) > lod * lod ? props->LodModel : props->Model;
}

void CDisplaySettler::Update(uint32_t turn, float time) {
    if (const uint32_t candidate = GetLodCandidate(); candidate != 0) {
        // False when the wanted model is already shown, so the animation is rebound only after a
        // real swap and does not restart each update.
        if (ReplaceModelClump(candidate, MainClumpSlot(), Platform::Kit::Vec3{0.0f, 0.0f, 0.0f})) {
            const CLoadedModel* model = GetMainModel();
            BindSkinAndAnimate(GetMainClump(), GetHierarchy(), m_StartAnimation, model != nullptr ? model->Flags : 0);
        }
    }
    CDisplayStaticWithHierarchy::Update(turn, time);
}

void CDisplaySettler::GetPosition(float& x, float& y, float& height) const {
    CDisplayStaticWithHierarchy::GetPosition(x, y, height);
    Platform::Kit::Clump* clump = GetMainClump();
    Platform::Kit::Frame* frame = clump != nullptr ? clump->GetFrame() : nullptr;
    if (frame == nullptr) return;
    const Platform::Kit::Vec3& at = frame->GetLTM()->pos;
    x = at.x;
    y = at.y;
}

TW_REGISTER_CLASS(ED::CDisplaySettler, CDisplaySettler::kClassId);

}  // namespace ED
