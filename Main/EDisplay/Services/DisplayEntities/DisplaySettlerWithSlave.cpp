/*
 * Adds up to two slave models, A and B, to an animated settler and keeps them in step with its
 * logic entity. AttachToEntity reads the slave models from the logic, CreateModel fills the gaps
 * from the props, and Update then either calls UpdateSlaves or, while they are hidden,
 * RemoveSlaves. Model ids outlive the clumps, so hidden slaves can be made again from
 * m_SlaveModelA and m_SlaveModelB. Position and selection circle are taken from the hitch node
 * instead of the model's origin.
 */
#include "EDisplay/Services/DisplayEntities/DisplaySettlerWithSlave.h"

#include <algorithm>

#include "EDisplay/Props/SettlerWithSlaveProps.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Settlers/Settler.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

CDisplaySettlerWithSlave::~CDisplaySettlerWithSlave() {
    // The behaviours may still hold the slaves' hierarchies.
    DestroyBehaviours();
    RemoveSlaves();
}

void CDisplaySettlerWithSlave::LogicSlaveModels(uint32_t& first, uint32_t& second) const {
    // Cleared first, so a missing or invalid logic entity reads as 0, which the callers take as no
    // wish for a slave model.
    first = second = 0;
    if (GetLogic() != nullptr && IsLogicEntityValid()) GetLogic()->GetSlaveModels(first, second);
}

void CDisplaySettlerWithSlave::AttachToEntity(EGL::IEntityDisplay* logic) {
    CDisplaySettler::AttachToEntity(logic);
    LogicSlaveModels(m_SlaveModelA, m_SlaveModelB);
}

void CDisplaySettlerWithSlave::CreateModel(uint32_t modelOverride) {
    CDisplaySettler::CreateModel(modelOverride);
    m_SlaveProps = dynamic_cast<const CDisplaySettlerWithSlaveProps*>(GetDisplayProps());
    m_SlaveAlwaysVisible = m_SlaveProps != nullptr && m_SlaveProps->SlaveAlwaysVisible;
    m_StaticSlave = m_SlaveProps != nullptr && m_SlaveProps->StaticSlave;
    if (const CEntityProps* props = GetDisplayProps()) {
        // Only slots the logic left at 0 are filled: with 12 and 0 from the logic and 5 and 6 in
        // the props, A stays 12 and B becomes 6.
        if (m_SlaveModelA == 0) m_SlaveModelA = props->Model2;
        if (m_SlaveModelB == 0) m_SlaveModelB = props->Model3;
    }
    m_SettlerPart = GetLogic() != nullptr
                        ? static_cast<EGL::ISettlerDisplay*>(GetLogic()->QueryDisplayPart(EGL::ISettlerDisplay::kPartId))
                        : nullptr;
    // Has to follow the lines above, since visibility depends on m_SlaveAlwaysVisible and
    // m_SettlerPart and the clumps on the model ids.
    if (IsSlaveVisible()) UpdateSlaves();
}

bool CDisplaySettlerWithSlave::NeedsRecreation() const {
    uint32_t first = 0, second = 0;
    LogicSlaveModels(first, second);
    // A 0 from the logic is no difference, otherwise slaves taken from the props would ask for
    // recreation all the time.
    return (first != 0 && first != m_SlaveModelA) || (second != 0 && second != m_SlaveModelB);
}

void CDisplaySettlerWithSlave::Update(uint32_t turn, float time) {
    CDisplaySettler::Update(turn, time);
    if (IsSlaveVisible()) {
        UpdateSlaves();
    } else {
        RemoveSlaves();
    }
}

bool CDisplaySettlerWithSlave::IsSlaveVisible() const {
    if (m_SlaveAlwaysVisible) return true;
    // The part pointer is cached from the logic entity, so the entity's validity is checked before
    // the part is called.
    return m_SettlerPart != nullptr && IsLogicEntityValid() && m_SettlerPart->IsMarked();
}

void CDisplaySettlerWithSlave::FollowSlaveModel(uint32_t wanted, Kit::Clump*& clump, Kit::HAnimHierarchy*& hierarchy,
                                                uint32_t& shown) {
    if (wanted == 0 || wanted == shown) return;
    // On failure the shown id stays as it was, and the next update tries again.
    if (!ReplaceModelClump(wanted, clump, Kit::Vec3{0.0f, 0.0f, 0.0f})) return;
    if (m_StaticSlave) return;
    // The old hierarchy went with the old clump, so a new one is set up before the behaviours are
    // told of the change.
    SetUpHierarchy(clump, hierarchy);
    shown = wanted;
    MarkHierarchyChanged();
}

void CDisplaySettlerWithSlave::UpdateSlaves() {
    if (m_SlaveA == nullptr) {
        CreateModelClump(m_SlaveModelA, m_SlaveA, Kit::Vec3{0.0f, 0.0f, 0.0f});
        CreateModelClump(m_SlaveModelB, m_SlaveB, Kit::Vec3{0.0f, 0.0f, 0.0f});
        if (!m_StaticSlave) {
            SetUpHierarchy(m_SlaveA, m_HierarchyA);
            SetUpHierarchy(m_SlaveB, m_HierarchyB);
        }
        // The new clumps use the stored ids; the logic's current wishes are compared from the next
        // call on.
        return;
    }
    uint32_t first = 0, second = 0;
    LogicSlaveModels(first, second);
    FollowSlaveModel(first, m_SlaveA, m_HierarchyA, m_SlaveModelA);
    FollowSlaveModel(second, m_SlaveB, m_HierarchyB, m_SlaveModelB);
}

void CDisplaySettlerWithSlave::RemoveSlaves() {
    bool removed = false;
    if (m_SlaveB != nullptr) {
        NotifyModelRemoved();
        DestroyClump(m_SlaveB);
        removed = true;
    }
    if (m_SlaveA != nullptr) {
        // The behaviours are notified once, before the first clump goes, whether one slave or both
        // are removed. With no slave present nothing is notified, so Update can call this every
        // time while they are hidden.
        if (!removed) NotifyModelRemoved();
        DestroyClump(m_SlaveA);
        removed = true;
    }
    m_HierarchyA = m_HierarchyB = nullptr;
    // Every behaviour let go of its model resources, the settler's own
    // animation too, static slave or not: they take them up again.
    if (removed) MarkHierarchyChanged();
}

const char* CDisplaySettlerWithSlave::GetSlaveModelName(bool second) const {
    Kit::Clump* clump = second ? m_SlaveB : m_SlaveA;
    const CLoadedModel* model = clump != nullptr ? GetLoadedModel(clump) : nullptr;
    // The text belongs to the loaded model's record, so the caller must not free it.
    return model != nullptr ? model->Name.c_str() : nullptr;
}

Kit::Frame* CDisplaySettlerWithSlave::HitchFrame() const {
    Kit::Clump* clump = GetMainClump();
    if (clump == nullptr) return nullptr;
    if (Kit::Frame* hitch = FindNodeFrame(clump, kHitchNode)) return hitch;
    return clump->GetFrame();
}

void CDisplaySettlerWithSlave::GetPosition(float& x, float& y, float& height) const {
    // The base call supplies the height, and also x and y for the case that no hitch frame is
    // found.
    CDisplaySettler::GetPosition(x, y, height);
    if (Kit::Frame* frame = HitchFrame()) {
        const Kit::Vec3& at = frame->GetLTM()->pos;
        x = at.x;
        y = at.y;
    }
}

bool CDisplaySettlerWithSlave::GetSelectionCircle(SSelectionCircle& circle) const {
    if (!CDisplaySettler::GetSelectionCircle(circle)) return false;
    const CLoadedModel* model = GetMainModel();
    Kit::Frame* frame = HitchFrame();
    // The base has already filled the circle, so it stays valid around the model's own position.
    if (model == nullptr || frame == nullptr) return true;
    const Kit::Vec3& at = frame->GetLTM()->pos;
    circle.X = at.x + model->SelectionOffsetX;
    circle.Y = at.y + model->SelectionOffsetY;
    return true;
}

float CDisplaySettlerWithSlave::GetModelHeight() const {
    const float own = CDisplaySettler::GetModelHeight();
    if (!IsSlaveVisible() || m_SlaveA == nullptr) return own;
    const CLoadedModel* slave = GetLoadedModel(m_SlaveA);
    Kit::Clump* main = GetMainClump();
    if (slave == nullptr || main == nullptr || m_SlaveA->GetFrame() == nullptr || main->GetFrame() == nullptr) return own;
    // The slave's height is lifted by the difference of the two frames: height 300 with the slave
    // at 120 and the settler at 100 gives 320, which wins over an own height of 250.
    const float top = slave->Height + m_SlaveA->GetFrame()->GetMatrix()->pos.z - main->GetFrame()->GetMatrix()->pos.z;
    return std::max(own, top);
}

TW_REGISTER_CLASS(ED::CDisplaySettlerWithSlave, CDisplaySettlerWithSlave::kClassId);

}  // namespace ED
