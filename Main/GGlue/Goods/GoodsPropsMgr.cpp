/*
 * Reads good categories and goods from XML and keeps one logic and one display props object per
 * good ID. The pairs own those objects, while the two props containers hold plain pointers to
 * them, in ID order. A load fills the pairs from the base file and then the extension, gives
 * defaults to the gaps, and only then rebuilds the containers and the index. The most recently
 * built manager also publishes its ID managers through two file-wide pointers.
 */
#include "GGlue/Goods/GoodsPropsMgr.h"

#include <new>

#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/GoodProps.h"
#include "GGlue/Loading/IDListFile.h"
#include "GGlue/Loading/TypeFileWriter.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_GoodsFileName = "Config\\Goods.xml";
const char* const g_GoodsExFileName = "Config\\GoodsEx.xml";
const char* const g_GoodCategoriesFileName = "Config\\GoodCategories.xml";

namespace {

Tw::CIDManager* g_GoodTypeIDManager = nullptr;
Tw::CIDManager* g_GoodCategoryIDManager = nullptr;

}  // namespace

CGoodsPropsMgr::CGoodsPropsMgr()
    : m_GoodTypes(std::make_unique<Tw::CIDManager>(EGL::kGoodsIDManagerKey, nullptr)),
      m_GoodCategories(std::make_unique<Tw::CIDManager>(EGL::kGoodCategoriesIDManagerKey, nullptr)) {
    // The latest manager to be constructed takes over the published pointers.
    g_GoodTypeIDManager = m_GoodTypes.get();
    g_GoodCategoryIDManager = m_GoodCategories.get();
}

CGoodsPropsMgr::~CGoodsPropsMgr() {
    // Withdraws a pointer only if it is still this manager's own, so destroying an older manager
    // leaves a newer one published.
    if (g_GoodTypeIDManager == m_GoodTypes.get()) g_GoodTypeIDManager = nullptr;
    if (g_GoodCategoryIDManager == m_GoodCategories.get()) g_GoodCategoryIDManager = nullptr;
    // The containers point into the pairs, so they are emptied before the pairs free their
    // objects.
    m_LogicProps.ClearGoodProps();
    m_DisplayProps.ClearGoodProps();
    m_Pairs.clear();
    m_GoodCategories.reset();
    m_GoodTypes.reset();
}

void CGoodsPropsMgr::SerializeMembers(Tw::ISerializer& serializer) {
    // Built on the first call and shared by later ones. It stores member offsets, not addresses,
    // so it works for whichever manager is passed as this.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<EGL::CGoodsProps>(b.Next(), TW_MEMBER_OFFSET(CGoodsPropsMgr, m_LogicProps),
                                                         "Logic", Tw::SerializationFlagOptional);
        Tw::InitMemberDescMemberObject<ED::CGoodsProps>(b.Next(), TW_MEMBER_OFFSET(CGoodsPropsMgr, m_DisplayProps),
                                                        "Display", Tw::SerializationFlagOptional);
    });
    table.Serialize(&serializer, this);
}

void CGoodsPropsMgr::LoadGoods(const Tw::CStr& path, const Tw::CStr& extensionPath) {
    Tw::IFileSystem& files = *Tw::GetFileSystemMgr();
    // Categories come first, so that they have the numbers from their own file before a good
    // refers to one by name.
    LoadIDListFile(m_GoodCategories.get(), files, g_GoodCategoriesFileName, "GoodCategory");
    m_LogicProps.SetGoodTypeIDManager(m_GoodTypes.get());
    m_DisplayProps.SetGoodTypeIDManager(m_GoodTypes.get());

    // Holds the parts of the good being read until its ID is known, because the parts are read
    // before the good's name is registered.
    SGoodPair pending;
    STypedListCallbacks callbacks;
    callbacks.managerMembers = [this](Tw::ISerializer& reader) { SerializeMembers(reader); };
    callbacks.readParts = [&pending](Tw::ISerializer& reader) {
        pending.Logic = ReadTypedPart<EGL::CGoodProps>(reader, "Logic", 0);
        pending.Display = ReadTypedPart<ED::CDisplayGoodProps>(reader, "Display", 0);
    };
    // Replaces the pair as a whole, so a good that the extension defines again keeps nothing from
    // the base file.
    callbacks.store = [this, &pending](uint32_t id) { TableSlot(m_Pairs, id) = std::move(pending); };
    const STypedListLayout layout{"root", "Goods", "Good"};
    ReadTypedListFile(files, path, *m_GoodTypes, layout, callbacks);
    ReadTypedListFileIfExists(files, extensionPath, *m_GoodTypes, layout, callbacks);

    // After an earlier load the containers still point at old pairs, some of which may just have
    // been replaced. Starting empty also keeps each position equal to the good's ID.
    m_LogicProps.ClearGoodProps();
    m_DisplayProps.ClearGoodProps();
    // Even without goods there is an entry for index 0.
    if (m_Pairs.empty()) m_Pairs.resize(1);
    for (SGoodPair& pair : m_Pairs) {
        // Fills IDs that were registered but never defined, such as a good that is only named as
        // another good's resource.
        if (!pair.Logic) pair.Logic = std::make_unique<EGL::CGoodProps>();
        if (!pair.Display) pair.Display = std::make_unique<ED::CDisplayGoodProps>();
        m_LogicProps.AppendGoodProps(pair.Logic.get());
        m_DisplayProps.AppendGoodProps(pair.Display.get());
    }
    // Runs last because it works on the finished container.
    m_LogicProps.IndexGoods();
}

void CGoodsPropsMgr::SaveGoods(const Tw::CStr& path) {
    // Writes the same root, Goods and Good layout that LoadGoods reads, with the manager's own
    // members ahead of the list.
    SaveXmlFile(path, [this](Tw::ISerializer& writer) {
        writer.BeginOfBlock("root", 1, 1, 0);
        SerializeMembers(writer);
        WriteTypedListCollection(writer, *m_GoodTypes, "Goods", "Good", static_cast<uint32_t>(m_Pairs.size()),
                                 [this](Tw::ISerializer& out, uint32_t id) {
                                     out.WriteObject(m_Pairs[id].Logic.get(), "Logic", 0);
                                     out.WriteObject(m_Pairs[id].Display.get(), "Display", 0);
                                 });
        writer.EndOfBlock();
    });
}

IGoodsPropsMgr* CreateGoodsPropsMgr() { return new (std::nothrow) CGoodsPropsMgr(); }

Tw::CIDManager* GetGoodTypeIDManager() { return g_GoodTypeIDManager; }
Tw::CIDManager* GetGoodCategoryIDManager() { return g_GoodCategoryIDManager; }

}  // namespace GGlue
