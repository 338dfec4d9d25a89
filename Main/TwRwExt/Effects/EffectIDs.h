#pragma once
// Static effect IDs: each part that draws with an effect declares one by
// name; the effect manager registers every name of the list when it is made
// and stores the ID in each declaration.  Two declarations of one name share
// its ID.

#include <cstdint>

#include "TwLib/IDManager/NamedIDList.h"

namespace TwRw {

Tw::SNamedIDList& GetStaticEffectIDList();

class CStaticEffectID {
public:
    explicit CStaticEffectID(const char* name) { Tw::InitStaticNamedID(&GetStaticEffectIDList(), &m_ID, name); }
    CStaticEffectID(const CStaticEffectID&) = delete;
    CStaticEffectID& operator=(const CStaticEffectID&) = delete;

    uint32_t GetID() const { return m_ID.number; }
    const char* GetName() const { return m_ID.name; }

private:
    Tw::SNamedID m_ID;
};

// The effects the effect manager itself names.
extern const CStaticEffectID g_EffectID_Default;
extern const CStaticEffectID g_EffectID_SimpleObject;
extern const CStaticEffectID g_EffectID_SimpleObjectUVAnim;
extern const CStaticEffectID g_EffectID_SkinnedObject;
extern const CStaticEffectID g_EffectID_Fallback;
extern const CStaticEffectID g_EffectID_SimpleParticle;
extern const CStaticEffectID g_EffectID_SimpleParticleAdditive;

namespace Testing {
// Every static effect ID back to 0 (as before any manager was made).
void ResetStaticEffectIDs();
}  // namespace Testing

}  // namespace TwRw
