/*
 * Ties a display entity to its logic entity: it takes over the identity and model, builds the
 * behaviours listed in the type's properties, passes turn updates on to them and colours the
 * atomics of the main clump. AttachToEntity has to come first, because the properties are looked
 * up through the logic entity; CreateBehaviours then fills the list that InitBehaviours pairs with
 * the same properties. Colour is kept in m_Tint as blue, green, red, alpha: ApplyTerrainTint only
 * stores it, SetFogLevel writes it to the atomics, and SetAlpha handles the last byte.
 */
#include "EDisplay/Services/DisplayEntities/Entity.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Engine/AtomData.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

constexpr uint8_t kAtomicBlendBits = 0xC0;
constexpr uint8_t kAtomicOnePassBlend = 0x40;

// The product is formed in 32 bits and truncated: 200 at level 128 gives 100, and level 255
// returns the value unchanged.
uint8_t ScaleByte(uint8_t value, uint8_t level) { return static_cast<uint8_t>(uint32_t{value} * level / 255u); }

}  // namespace

CEntity::CEntity() = default;

// The entity owns its behaviours and deletes them while its own members still exist. Unlinking
// mends the neighbours and the list head, which would otherwise point to freed memory.
CEntity::~CEntity() {
    DestroyBehaviours();
    UnlinkFromList();
}

void CEntity::AttachToEntity(EGL::IEntityDisplay* logic) {
    m_Logic = logic;
    // A null logic entity detaches, but the last entity ID and model ID stay as they were.
    if (logic == nullptr) return;
    uint32_t type = 0, model = 0;
    int32_t player = 0;
    logic->GetIdentity(type, m_EntityID, player, model);
    if (logic->HasPlayerDependentModel()) {
        // Without a context the model for player 0 is taken.
        m_ModelID = logic->GetModelForPlayer(m_Context != nullptr ? m_Context->ViewingPlayer : 0);
    } else {
        m_ModelID = model;
    }
}

void CEntity::Update(uint32_t turn, float time) {
    const auto now = static_cast<int32_t>(turn);
    // The first update catches up with the logic as after a jump, whatever
    // the turn: behaviours read their records before anything is drawn.
    if (m_Updated && now == m_LastUpdateTurn) {
        for (IBehavior* behaviour : m_Behaviours) behaviour->UpdateWithinTurn(turn, time);
    } else {
        // Read before m_Updated is set; otherwise a first update could pass for the next turn and
        // skip the catching up.
        const bool next = m_Updated && now == m_LastUpdateTurn + 1;
        m_Updated = true;
        for (IBehavior* behaviour : m_Behaviours) {
            if (next) {
                behaviour->UpdateNextTurn(turn, time);
            } else {
                behaviour->UpdateAfterJump(turn, time);
            }
        }
        m_LastUpdateTurn = now;
    }
    AfterUpdate();
}

void CEntity::NotifyModelRemoved() {
    for (IBehavior* behaviour : m_Behaviours) behaviour->ReleaseModelResources();
}

void CEntity::GetPosition(float& x, float& y, float& height) const {
    float orientation = 0.0f;
    GetPositionAndAngle(x, y, height, orientation);
}

void CEntity::GetFireNodesBetween(float upper, float lower, FrameList& list) {
    // Both halves are always produced; the second one is dropped with the scratch list.
    FrameList scratch;
    SplitFireNodes(upper, lower, list, scratch);
}

// The ID is checked through the context before callers use m_Logic. Without such a callback, a
// non-null pointer is enough.
bool CEntity::IsLogicEntityValid() const {
    if (m_Logic == nullptr) return false;
    if (m_Context == nullptr || !m_Context->IsValidEntity) return true;
    return m_Context->IsValidEntity(m_EntityID);
}

void CEntity::GetLogicPlacement(SLogicPlacement& placement) const {
    // An invalid logic entity leaves the placement untouched, so the caller's initial values are
    // the result.
    if (!IsLogicEntityValid()) return;
    m_Logic->GetPlacement(placement.X, placement.Y, placement.Height, placement.Orientation, placement.Scale,
                          placement.Flags);
}

void CEntity::GetPositionAndAngle(float& x, float& y, float& height, float& orientation) const {
    SLogicPlacement placement;
    // Cleared so that an entity without valid logic reports zeros.
    placement.X = placement.Y = placement.Height = placement.Orientation = 0.0f;
    GetLogicPlacement(placement);
    x = placement.X;
    y = placement.Y;
    height = placement.Height;
    orientation = placement.Orientation;
}

// Reads the world matrix of the clump's frame, not the logic placement that GetPosition uses. On
// false the outputs are not written.
bool CEntity::GetClumpPosition(float& x, float& y, float& z) const {
    if (m_MainClump == nullptr || m_MainClump->GetFrame() == nullptr) return false;
    const Kit::Matrix* ltm = m_MainClump->GetFrame()->GetLTM();
    x = ltm->pos.x;
    y = ltm->pos.y;
    z = ltm->pos.z;
    return true;
}

bool CEntity::GetModelPosition(float& x, float& y) const {
    float z = 0.0f;
    return GetClumpPosition(x, y, z);
}

uint8_t CEntity::GetAlpha() const { return m_MainClump != nullptr ? m_Tint[3] : 0; }

// A non-null result implies a main clump, which is why ApplyTerrainTint and PreRunEmitters use
// m_MainClump after testing only the model.
CLoadedModel* CEntity::GetMainModel() const { return m_MainClump != nullptr ? GetLoadedModel(m_MainClump) : nullptr; }

const char* CEntity::GetModelName() const {
    // The returned pointer refers to the model's own string, so it must not outlive the model.
    const CLoadedModel* model = GetMainModel();
    return model != nullptr ? model->Name.c_str() : nullptr;
}

float CEntity::GetModelHalfSize(bool largerSide) const {
    const CLoadedModel* model = GetMainModel();
    if (model == nullptr) return 0.0f;
    return largerSide ? 0.5f * model->GetLargestSide() : model->GetHalfDiagonal();
}

void CEntity::GetModelExtent(float& width, float& depth) const {
    const CLoadedModel* model = GetMainModel();
    width = model != nullptr ? model->GetExtentX() : 0.0f;
    depth = model != nullptr ? model->GetExtentY() : 0.0f;
}

void CEntity::ApplyTerrainTint() {
    const CLoadedModel* model = GetMainModel();
    if (model == nullptr || (model->Flags & kModelFlagTerrainTint) == 0 || m_MainClump->GetFrame() == nullptr) return;
    // The portions say how far vertex colour and light move the tint away from white; at 0 they
    // have no effect.
    const float v = std::clamp(model->VertexPortion, 0.0f, 1.0f);
    const float l = std::clamp(model->LightPortion, 0.0f, 1.0f);
    const Kit::Matrix* ltm = m_MainClump->GetFrame()->GetLTM();
    const float fx = ltm->pos.x / 100.0f, fy = ltm->pos.y / 100.0f;
    // Converting a float that does not fit an int32_t is undefined, so non-finite positions leave
    // the tint alone and the rest is clamped before the cast.
    if (!std::isfinite(fx) || !std::isfinite(fy)) return;
    const auto column = static_cast<int32_t>(std::clamp(fx, -1.0e6f, 1.0e6f));
    const auto row = static_cast<int32_t>(std::clamp(fy, -1.0e6f, 1.0e6f));
    uint8_t bgr[3] = {128, 128, 128};
    if (m_Context == nullptr || !m_Context->TerrainVertexColor || !m_Context->TerrainVertexColor(column, row, bgr)) {
        // Reset even after a failed call, which may have written some of the bytes. 128 is
        // neutral, as it makes the vertex factor 1.
        bgr[0] = bgr[1] = bgr[2] = 128;
    }
    float light[3] = {1.0f, 1.0f, 1.0f};
    if (m_Context == nullptr || !m_Context->LightColor || !m_Context->LightColor(column, row, light)) {
        light[0] = light[1] = light[2] = 1.0f;
    }
    // Red from byte 2, green from byte 1, blue from byte 0.
    const float vertex[3] = {1.0f - v + v * bgr[2] / 128.0f, 1.0f - v + v * bgr[1] / 128.0f,
                             1.0f - v + v * bgr[0] / 128.0f};
    uint8_t rgb[3];
    for (int i = 0; i < 3; ++i) {
        // With v = 0.5 and byte 64 the vertex factor is 0.75; with l = 0.5 and light 0.5 the light
        // factor is 0.75 too, so the value is 143.4 and is stored as 143. Bytes above 128 brighten
        // and are cut off at 255.
        const float value = vertex[i] * 255.0f * (1.0f - l + l * light[i]);
        rgb[i] = static_cast<uint8_t>(std::isfinite(value) ? std::clamp(value, 0.0f, 255.0f) : 255.0f);
    }
    m_Tint[0] = rgb[2];
    m_Tint[1] = rgb[1];
    m_Tint[2] = rgb[0];
}

void CEntity::SetFogLevel(uint8_t level) {
    if (m_MainClump == nullptr) return;
    // Swaps the stored order to red, green, blue. Alpha is not dimmed, and m_Tint keeps the full
    // colour, so repeated calls do not darken it further.
    const uint8_t color[4] = {ScaleByte(m_Tint[2], level), ScaleByte(m_Tint[1], level), ScaleByte(m_Tint[0], level),
                              m_Tint[3]};
    for (Kit::Atomic* atomic : m_MainClump->Atomics()) {
        if (TwRw::CAtomData* atom = TwRw::GetAtomData(atomic)) std::copy(color, color + 4, atom->Color);
    }
}

void CEntity::SetAlpha(uint32_t alpha) {
    if (m_MainClump == nullptr) return;
    const bool opaque = alpha >= 255;
    // Limited before the cast, since 256 cut to a byte would turn into 0.
    m_Tint[3] = static_cast<uint8_t>(opaque ? 255 : alpha);
    for (Kit::Atomic* atomic : m_MainClump->Atomics()) {
        if (TwRw::CAtomData* atom = TwRw::GetAtomData(atomic)) atom->Color[3] = m_Tint[3];
        // Both blend bits are cleared first, so an opaque atomic keeps neither and a translucent
        // one has just the one-pass bit.
        const auto rest = static_cast<uint8_t>(atomic->GetFlags() & ~kAtomicBlendBits);
        atomic->SetFlags(opaque ? rest : static_cast<uint8_t>(rest | kAtomicOnePassBlend));
    }
}

void CEntity::RefreshPlacement() {
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    // Placement comes before the tint, because the tint is looked up at the clump's position.
    UpdatePlacement(placement);
    ApplyTerrainTint();
}

const CEntityProps* CEntity::GetTypeProps() const {
    if (m_Logic == nullptr || m_Context == nullptr || m_Context->EntitiesProps == nullptr) return nullptr;
    // Locals take the unused values, so this lookup does not alter the entity's stored ID and
    // model. Callers must expect null.
    uint32_t type = 0, id = 0, model = 0;
    int32_t player = 0;
    m_Logic->GetIdentity(type, id, player, model);
    return m_Context->EntitiesProps->GetProps(type);
}

void CEntity::CreateBehaviours(uint32_t& modelOverride) {
    const CEntityProps* props = GetTypeProps();
    if (props == nullptr) return;
    m_Behaviours.reserve(props->Behaviors.size());
    for (const CBehaviorProps* entry : props->Behaviors) {
        if (entry == nullptr || entry->Class == 0) continue;
        Tw::IObject* object = Tw::GetClassFactory()->CreateObject(entry->Class);
        auto* behaviour = dynamic_cast<IBehavior*>(object);
        if (behaviour == nullptr) {
            // A class that is no display behavior keeps its entry unpaired.
            delete object;
            continue;
        }
        // The same modelOverride goes to the behaviours in property order, so a later one sees
        // what an earlier one wrote.
        behaviour->OnCreated(this, entry, modelOverride);
        m_Behaviours.push_back(behaviour);
    }
}

void CEntity::InitBehaviours() {
    if (const CEntityProps* props = GetTypeProps()) {
        // Both lists share one order, but the behaviours may have gaps. For entries A, B, C where
        // B made none, next stays on C while B is passed over, and C then matches.
        size_t next = 0;
        for (const CBehaviorProps* entry : props->Behaviors) {
            if (entry == nullptr || entry->Class == 0) continue;
            if (next >= m_Behaviours.size()) break;
            if (m_Behaviours[next]->GetClassIdentifier() != entry->Class) continue;  // its class made no behavior
            m_Behaviours[next++]->Init(this, entry);
        }
    }
    // Model data is bound and emitters are advanced after the behaviours' Init, and also when the
    // type has no properties.
    BindModelData(m_Logic);
    PreRunEmitters();
}

float GetEmitterPreRun(float x, float y) {
    // Depends on position alone, so one place gives the same step each time: x = 1200 and y = 1500
    // scale to 2.7, and the result is 0.75 + 0.35 = 1.1. The range is 0.75 to 1.25.
    const float scaled = std::fabs(x + y) / 1000.0f;
    if (!std::isfinite(scaled)) return 0.75f;
    return 0.75f + 0.5f * (scaled - std::floor(scaled));
}

void CEntity::PreRunEmitters() {
    const CLoadedModel* model = GetMainModel();
    if (model == nullptr || (model->Flags & kModelFlagParticles) == 0 || m_MainClump->GetFrame() == nullptr) return;
    if (m_Context == nullptr || !m_Context->AdvanceEmitters) return;
    const Kit::Matrix* ltm = m_MainClump->GetFrame()->GetLTM();
    const float step = GetEmitterPreRun(ltm->pos.x, ltm->pos.y);
    for (Kit::Atomic* atomic : m_MainClump->Atomics()) {
        if (atomic->GetParticleData() != nullptr) m_Context->AdvanceEmitters(atomic, step);
    }
}

void CEntity::DestroyBehaviours() {
    // Deletes in reverse order of creation. Each pointer leaves the list before its object is
    // deleted, so the list never holds a dead behaviour.
    while (!m_Behaviours.empty()) {
        IBehavior* last = m_Behaviours.back();
        m_Behaviours.pop_back();
        delete last;
    }
}

void CEntity::LinkIntoList(CEntity*& head) {
    // Leaving the old list first lets an entity be moved between lists. The address of the head
    // variable is kept, so that variable must stay in place while entities are linked.
    UnlinkFromList();
    m_ListHead = &head;
    m_Prev = nullptr;
    m_Next = head;
    if (head != nullptr) head->m_Prev = this;
    head = this;
}

void CEntity::UnlinkFromList() {
    // A null list head marks an unlinked entity, which makes a repeated call harmless. Without a
    // predecessor the entity is the first one, so the head itself moves on to the next.
    if (m_ListHead == nullptr) return;
    if (m_Prev != nullptr) {
        m_Prev->m_Next = m_Next;
    } else {
        *m_ListHead = m_Next;
    }
    if (m_Next != nullptr) m_Next->m_Prev = m_Prev;
    m_ListHead = nullptr;
    m_Prev = m_Next = nullptr;
}

}  // namespace ED
