/*
 * Fills two lists with the type names that suit the current map's climate and turns one choice, or
 * a typed group name, into a single new node. The lists are built when the dialog opens. A button
 * then stores the node as the result, updates the choices remembered for the process and ends the
 * dialog with OK. The result is meaningful only after OK, and the caller puts it into the tree.
 */
#include "MapEditor/Tools/Groups/GroupGenerator.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntityProps.h"
#include "GGlue/Terrain/TerrainMapEditorProps.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/EntityPlacer/EntityTypeTree.h"
#include "MapEditor/Tools/EntityToolHost.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "MapEditor/Tools/TerrainType/TerrainTypeTree.h"
#include "Platform/Win/Ui/Controls.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

// The last choices, offered at the next opening.
struct SGeneratorMemory {
    // Choices are kept by name, not by list index, because the lists change with the climate.
    std::u16string Texture;
    std::u16string Entity;
    std::u16string Group = u"Groupname";
};
// A function-local static outlives the dialog object, which is made anew for each opening.
SGeneratorMemory& GeneratorMemory() {
    static SGeneratorMemory memory;
    return memory;
}

// Generic matches from either side: a generic map accepts all types, and a generic type fits all
// maps. Otherwise the two IDs must be equal.
bool GeneratorClimateFits(uint32_t clime, uint32_t climate, uint32_t genericClimate) {
    return climate == genericClimate || clime == genericClimate || clime == climate;
}

void GeneratorFillList(W::HWND dialog, int id, const std::vector<std::u16string>& names, const std::u16string& last) {
    W::CListBox list(W::GetDlgItem(dialog, id));
    list.ResetContent();
    for (const std::u16string& name : names) list.AddString(name);
    // The search from -1 covers the whole list. A name that is not in it yields -1, which leaves
    // nothing selected.
    list.SetCurSel(list.FindStringExact(-1, last));
}

}  // namespace

std::vector<std::u16string> GroupGeneratorTextures(uint32_t climate, uint32_t genericClimate) {
    std::vector<std::u16string> names;
    for (const STerrainTreeType& type : CollectTerrainTreeTypes()) {
        // The null test must come before the next line, which reads the type's editor data.
        if (type.Name.empty() || type.Data == nullptr || type.Name.find("InternalUse") != std::string::npos) continue;
        if (!type.Data->ShowInTree || !GeneratorClimateFits(type.Data->Clime, climate, genericClimate)) continue;
        names.push_back(Tw::Utf8ToUtf16(type.Name));
    }
    return names;
}

std::vector<std::u16string> GroupGeneratorEntities(uint32_t climate, uint32_t genericClimate) {
    std::vector<std::u16string> names;
    const IEntityTypeTreeSource& source = GetLogicEntityTypeTreeSource();
    // Type 0 stands for no type, so the loop starts at 1.
    for (uint32_t type = 1; type < source.GetTypeCount(); ++type) {
        const EGL::CEntityProps* props = EntityTypeProps(type);
        // A type that is not saved with the map is left out, as is one without props.
        if (props == nullptr || props->MapFileDontSave) continue;
        const CEntityTypeEditorData& data = source.GetEditorData(type);
        if (!data.ShowInTree || !GeneratorClimateFits(data.Clime, climate, genericClimate)) continue;
        names.push_back(Tw::Utf8ToUtf16(source.GetTypeName(type)));
    }
    return names;
}

W::LRESULT CTool_Groups_GeneratorDlg::OnInitDialog(W::UINT, W::WPARAM, W::LPARAM, W::BOOL&) {
    CenterWindow(GetParent());
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    const uint32_t generic = GetGenericClimateZoneID();
    // Without game logic the generic climate is used, so the climate filters nothing out.
    const uint32_t climate = logic != nullptr ? logic->GetClimateZone() : generic;
    const SGeneratorMemory& memory = GeneratorMemory();
    GeneratorFillList(m_hWnd, kTextureList, GroupGeneratorTextures(climate, generic), memory.Texture);
    GeneratorFillList(m_hWnd, kEntityList, GroupGeneratorEntities(climate, generic), memory.Entity);
    SetDlgItemText(kGroupName, memory.Group);
    return W::TRUE;
}

// Shared by both leaf buttons: the node is named after the selected text, and the caller passes
// the memory slot to update. With nothing selected the dialog ends as cancelled, and the
// remembered name stays as it was.
void CTool_Groups_GeneratorDlg::AddLeaf(int id, uint32_t kind, std::u16string& remembered) {
    W::CListBox list(GetDlgItem(id));
    const int selected = list.GetCurSel();
    if (selected < 0) {
        EndDialog(W::IDCANCEL);
        return;
    }
    m_Result = SGroupNode{kind, list.GetText(selected), 0, {}};
    remembered = m_Result.Name;
    EndDialog(W::IDOK);
}

W::LRESULT CTool_Groups_GeneratorDlg::OnAddTexture(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    AddLeaf(kTextureList, GroupNodeTerrain, GeneratorMemory().Texture);
    return 0;
}

W::LRESULT CTool_Groups_GeneratorDlg::OnAddEntity(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    AddLeaf(kEntityList, GroupNodeEntity, GeneratorMemory().Entity);
    return 0;
}

W::LRESULT CTool_Groups_GeneratorDlg::OnAddGroup(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    std::u16string name = GetDlgItemText(kGroupName);
    // The cut counts UTF-16 units, so a name of 3000 units keeps its first 2047. The shortened
    // name is also the one remembered.
    if (name.size() > static_cast<size_t>(kMaxGroupName)) name.resize(kMaxGroupName);
    m_Result = SGroupNode{GroupNodeGroup, name, 0, {}};
    GeneratorMemory().Group = name;
    EndDialog(W::IDOK);
    return 0;
}

W::LRESULT CTool_Groups_GeneratorDlg::OnCancel(W::WORD, W::WORD, W::HWND, W::BOOL&) {
    EndDialog(W::IDCANCEL);
    return 0;
}
