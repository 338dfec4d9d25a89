/*
 * Loads the effect types from a base file and an optional extension into two parallel tables, one
 * for the logic and one for the display. The pairs in m_Pairs own the props objects, and both
 * tables hold plain pointers to them at the same index, the effect type ID. LoadEffects reads both
 * files first, then fills the gaps and rebuilds the tables. The constructor publishes the two ID
 * managers for the global accessors, and the destructor withdraws them.
 */
#include "GGlue/Effects/EffectsPropsMgr.h"

#include <new>

#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_EffectsFileName = "Config\\Effects.xml";
const char* const g_EffectsExFileName = "Config\\EffectsEx1.xml";

namespace {

// Not owned: these point into the manager constructed last, and are null when there is none.
Tw::CIDManager* g_EffectTypeIDManager = nullptr;
Tw::CIDManager* g_EffectTextureIDManager = nullptr;

}  // namespace

CEffectsPropsMgr::CEffectsPropsMgr()
    : m_EffectTypes(std::make_unique<Tw::CIDManager>(kEffectTypesIDManagerKey, nullptr)),
      m_EffectTextures(std::make_unique<Tw::CIDManager>(kEffectTexturesIDManagerKey, nullptr)) {
    g_EffectTypeIDManager = m_EffectTypes.get();
    g_EffectTextureIDManager = m_EffectTextures.get();
}

CEffectsPropsMgr::~CEffectsPropsMgr() {
    // A manager created later may have published its own by now, and that one must stay.
    if (g_EffectTypeIDManager == m_EffectTypes.get()) g_EffectTypeIDManager = nullptr;
    if (g_EffectTextureIDManager == m_EffectTextures.get()) g_EffectTextureIDManager = nullptr;
    m_EffectTypes.reset();
    m_EffectTextures.reset();
    // Both tables point at objects owned by m_Pairs, so they are emptied before the pairs are
    // freed.
    m_LogicProps.GetEffects().clear();
    m_DisplayProps.ClearEffectProps();
    m_Pairs.clear();
}

bool CEffectsPropsMgr::CheckData() {
    ECore::CreateDataCheckMgr();
    ECore::DestroyDataCheckMgr();
    return true;
}

void CEffectsPropsMgr::SerializeMembers(Tw::ISerializer& serializer) {
    // Built on the first call and shared by later ones. It holds member offsets, not addresses, so
    // it serves any instance.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<EGL::CEffectsProps>(b.Next(), TW_MEMBER_OFFSET(CEffectsPropsMgr, m_LogicProps),
                                                           "Logic", Tw::SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<ED::CEffectsProps>(b.Next(), TW_MEMBER_OFFSET(CEffectsPropsMgr, m_DisplayProps),
                                                          "Display", Tw::SerializationFlagOptional);
    });
    table.Serialize(&serializer, this);
}

void CEffectsPropsMgr::LoadEffects(const Tw::CStr& path) {
    m_LogicProps.SetEffectTypeIDManager(m_EffectTypes.get());
    m_DisplayProps.SetEffectTypeIDManager(m_EffectTypes.get());

    Tw::IFileSystem& files = *Tw::GetFileSystemMgr();
    // Carries one element's parts from readParts to store, which moves them out under the
    // element's ID.
    SEffectPair pending;
    STypedListCallbacks callbacks;
    callbacks.managerMembers = [this](Tw::ISerializer& reader) { SerializeMembers(reader); };
    callbacks.readParts = [&pending](Tw::ISerializer& reader) {
        pending.Logic = ReadTypedPart<EGL::CEffectProps>(reader, "Logic", Tw::SerializationFlagOptional);
        pending.Display = ReadTypedPart<ED::CEffectProps>(reader, "Display", Tw::SerializationFlagOptional);
    };
    // A repeated ID replaces the whole pair, so an effect in the extension file also drops the
    // base file's Display part.
    callbacks.store = [this, &pending](uint32_t id) { TableSlot(m_Pairs, id) = std::move(pending); };
    const STypedListLayout layout{"root", "Effects", "Effect"};
    ReadTypedListFile(files, path, *m_EffectTypes, layout, callbacks);
    ReadTypedListFileIfExists(files, g_EffectsExFileName, *m_EffectTypes, layout, callbacks);

    m_LogicProps.GetEffects().clear();
    m_DisplayProps.ClearEffectProps();
    // Entry 0 has to exist even when the files define no effect.
    if (m_Pairs.empty()) m_Pairs.resize(1);
    for (SEffectPair& pair : m_Pairs) {
        if (!pair.Logic) pair.Logic = std::make_unique<EGL::CEffectProps>();
        // Runs after both files are read, so each entry gets its turns from its final duration,
        // such as 23 for 2.35 seconds.
        pair.Logic->ComputeDuration();
        if (!pair.Display) pair.Display = std::make_unique<ED::CEffectProps>();
        m_LogicProps.GetEffects().push_back(pair.Logic.get());
        m_DisplayProps.AppendEffectProps(pair.Display.get());
    }
}

IEffectsPropsMgr* CreateEffectsPropsMgr() { return new (std::nothrow) CEffectsPropsMgr(); }

Tw::CIDManager* GetEffectTypeIDManager() { return g_EffectTypeIDManager; }
Tw::CIDManager* GetEffectTextureIDManager() { return g_EffectTextureIDManager; }

}  // namespace GGlue
