/*
 * Detects changes in the set of live entities by comparing one digest per call, and asks for a
 * refill only when it differs. Update keeps the last digest and runs either the refill given at
 * construction or the display's own.
 */
#include "MapEditor/Tools/SupportEntityDisplay.h"

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"

namespace {

constexpr uint64_t kEntityDisplayDigestStart = 14695981039346656037ull;
constexpr uint64_t kEntityDisplayDigestPrime = 1099511628211ull;

void RefillDisplayEntities() {
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    // Marks every cell to be filled again at the next update.
    if (logic != nullptr && logic->VisibleEntities != nullptr) logic->VisibleEntities->ReleaseOrnamentalRegions();
}

}  // namespace

uint64_t MapEntitiesDigest() {
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return 0;
    uint64_t digest = kEntityDisplayDigestStart;
    // Slots count from 1, and the highest used one is included.
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        const EGL::CEntity* entity = entities->GetSlot(slot).Item;
        if (entity == nullptr || entity->IsRemoved()) continue;
        // Multiplying after each XOR makes the order count, so the same identifiers in other slots
        // can give another digest.
        digest = (digest ^ entity->GetID()) * kEntityDisplayDigestPrime;
    }
    return digest;
}

bool CSupport_EntityDisplay::Update() {
    const uint64_t digest = MapEntitiesDigest();
    // m_Digest starts at 0, the value without an entity manager, so nothing is refilled until
    // there is one.
    if (digest == m_Digest) return false;
    m_Digest = digest;
    if (m_Refill) {
        m_Refill();
    } else {
        RefillDisplayEntities();
    }
    return true;
}

CSupport_EntityDisplay& GetEntityDisplaySupport() {
    static CSupport_EntityDisplay support;
    return support;
}
