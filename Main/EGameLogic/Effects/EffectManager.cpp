/*
 * Effects are created through the class factory, found again by ID through the slot table and
 * deleted when their time is over or when they were marked as removed. The creating calls look up
 * the class in the type's props, let NewEffectOfType build the object and then set it up.
 * RemoveEffect only marks, and ExecuteTurn deletes later, so an effect pointer should not be kept
 * across turns. SetEffectsProps and SetTurnSource supply what creation and expiry read; until then
 * types have no props and the turn is 0.
 */
#include "EGameLogic/Effects/EffectManager.h"

#include "EGameLogic/Core/TurnSource.h"
#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Predicates/AreaPredicates.h"
#include "EGameLogic/Predicates/CompositePredicates.h"
#include "EGameLogic/Props/EffectProps.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "TwLib/Core/ClassFactory.h"

namespace EGL {
namespace {

CEffectManager* g_EffectManager = nullptr;

}  // namespace

CEffectManager* CreateEffectManager() {
    if (g_EffectManager != nullptr) return nullptr;
    g_EffectManager = new CEffectManager();
    return g_EffectManager;
}

CEffectManager* GetEffectManager() { return g_EffectManager; }

CEffectManager::~CEffectManager() {
    if (g_EffectManager == this) {
        // The effects go before the global pointer is cleared, so code that runs while they die
        // still gets this manager from GetEffectManager.
        RemoveAll();
        g_EffectManager = nullptr;
    }
}

uint32_t CEffectManager::GetCurrentTurn() const {
    return m_TurnSource != nullptr ? m_TurnSource->GetCurrentTurn() : 0;
}

void CEffectManager::ExecuteTurn() {
    const int64_t turn = GetCurrentTurn();
    const int32_t bound = GetHighestUsedSlot();
    for (int32_t i = 1; i <= bound; ++i) {
        CEffect* effect = m_Slots[i].Item;
        if (effect == nullptr) continue;
        const CEffectProps* props = effect->Expires() ? effect->GetTypeProps() : nullptr;
        // An expiring effect without props has lifetime 0, so it goes in the first turn after its
        // start turn.
        const int64_t lifetime = props != nullptr ? props->DurationInTurns : 0;
        // The last turn of the lifetime is still lived: start turn 10 with a duration of 5 gives
        // 15, so the effect stays in turn 15 and is deleted in turn 16. The sum is made in 64 bits
        // so that a long duration cannot overflow.
        if (effect->Expires() && static_cast<int64_t>(effect->StartTurn) + lifetime < turn) {
            effect->RemoveFromLogic(false);
            delete effect;
        } else if (effect->IsRemovedFromLogic()) {
            delete effect;
        }
    }
    // Runs after the clean-up, so effects deleted above get no further turn.
    TGLEItemManager<CEffect, 65535>::ExecuteTurn();
}

void CEffectManager::RemoveAll() {
    // Each effect gives its slot back when it dies (also effects made while
    // others die).
    while (GetHighestUsedSlot() > 0) {
        // Read again in each round, as a deletion can lower it. The loop relies on the highest
        // used slot being occupied.
        const int32_t slot = GetHighestUsedSlot();
        CEffect* effect = m_Slots[slot].Item;
        effect->RemoveFromLogic(false);
        delete effect;
        // If the slot still holds the same pointer after the deletion, going on would delete it
        // twice and never end.
        if (GetHighestUsedSlot() == slot && m_Slots[slot].Item == effect) break;
    }
}

CEffect* CEffectManager::NewEffectOfType(uint32_t classId) const {
    Tw::IObject* object = Tw::GetClassFactory()->CreateObject(classId);
    CEffect* effect = dynamic_cast<CEffect*>(object);
    // ID 0 means that the new effect got no slot. The object is deleted through its original
    // pointer, which also covers an object that is no effect, where the cast gave null.
    if (effect == nullptr || effect->GetID() == 0) {
        delete object;
        return nullptr;
    }
    return effect;
}

uint32_t CEffectManager::CreateEffect(const CEffectCreator& creator) {
    const std::vector<CEffectProps*>* types = m_EffectsProps != nullptr ? &m_EffectsProps->GetEffects() : nullptr;
    const CEffectProps* props =
        types != nullptr && creator.Type < types->size() ? (*types)[creator.Type] : nullptr;
    // An unknown type, or one without a class, falls back to the plain CEffect;
    // CreateEffectsAtEntities makes nothing in that case.
    const uint32_t classId = props != nullptr && props->Class != 0 ? props->Class : CEffect::kClassId;
    CEffect* effect = NewEffectOfType(classId);
    if (effect == nullptr) return 0;
    effect->InitFromCreator(creator);
    return effect->GetID();
}

uint32_t CEffectManager::CreateEffect(uint32_t effectType, const C2DVector& position, int32_t playerId) {
    CEffectCreator creator;
    creator.Type = effectType;
    creator.Position = position;
    creator.PlayerID = static_cast<uint32_t>(playerId);
    return CreateEffect(creator);
}

void CEffectManager::SetEffectPlacement(uint32_t effectId, const C2DVector& position, float orientation) {
    CEffect* effect = LookupEntityByID(effectId);
    if (effect == nullptr) return;
    effect->SetPosition(position);
    effect->Orientation = orientation;
}

void CEffectManager::RemoveEffect(uint32_t effectId) {
    // An unknown or already dead ID is ignored.
    if (CEffect* effect = LookupEntityByID(effectId)) effect->RemoveFromLogic(false);
}

uint32_t CEffectManager::CreateEffectsAtEntities(const C2DVector& centre, float radius,
                                                 const IEntityPredicate* predicate, uint32_t effectType) {
    const std::vector<CEffectProps*>* types = m_EffectsProps != nullptr ? &m_EffectsProps->GetEffects() : nullptr;
    const CEffectProps* props = types != nullptr && effectType < types->size() ? (*types)[effectType] : nullptr;
    // Here a type without a class makes no effect.
    const uint32_t classId = props != nullptr ? props->Class : 0;
    if (classId == 0) return 0;

    CEntityDistancePredicate near(centre, radius);
    TStaticEntityPredicateConjunction<16> both;
    // The conjunction is given pointers, so both predicates must outlive the iteration; near does
    // so as a local of this method.
    both.Add(&near);
    if (predicate != nullptr) both.Add(predicate);
    CEntityIterator entities(&both);
    uint32_t made = 0;
    while (entities.Next()) {
        CEntity* entity = entities.GetCurrentEntity();
        if (entity == nullptr) continue;
        CEffect* effect = NewEffectOfType(classId);
        // Neither a wrong class nor a full table would change for the next entity, so the search
        // ends. Effects made so far stay and are counted.
        if (effect == nullptr) break;
        // The type and position must be set before OnCreated, which looks up the type's props
        // (CEffectFire caches its own there). The entity is announced last, when the effect is set
        // up.
        effect->EffectType = effectType;
        effect->SetPosition(entity->GetPosition());
        effect->OnCreated();
        effect->OnPlacedAtEntity(entity->GetID());
        ++made;
    }
    return made;
}

void CEffectManager::InitEffectsAfterLoad() {
    const int32_t bound = GetHighestUsedSlot();
    for (int32_t i = 1; i <= bound; ++i) {
        if (CEffect* effect = m_Slots[i].Item) effect->InitAfterLoad();
    }
    // A second pass, so that no sound resumes before all the loaded effects have been initialised.
    for (int32_t i = 1; i <= bound; ++i) {
        if (CEffect* effect = m_Slots[i].Item) effect->ResumeSoundAfterLoad();
    }
}

void CEffectManager::Serialize(Tw::ISerializer* serializer) {
    serializer->BeginOfBlock(nullptr, 1, 1, Tw::SerializationFlagBaseClass);
    // Only the slot table goes through the serializer; the props and the turn source have to be
    // set separately.
    SerializeTable(serializer);
    serializer->EndOfBlock();
}

}  // namespace EGL
