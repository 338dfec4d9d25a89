// The placeholder effect and the include manager.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/EffectNop.h"
#include "TwRwExt/Effects/IncludeManager.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Fx = Platform::Gfx::Fx;
using Platform::ComPtr;
using Platform::E_FAIL;
using Platform::ERR_INVALIDCALL;
using Platform::S_OK;

// Checks the placeholder effect, the include manager and the test for names that stay inside a
// folder. The two effect tests put a new object into a ComPtr through Adopt and call it through
// IEffect, first for identity and reference counts, then for the answers of its operations. The
// include test opens a file added through the fixture, closes the buffer and then tries bad
// arguments and names. The last test calls IsNameInsideFolder directly.
TEST(EffectNop, AnswersItsInterfacesAndCountsReferences) {
    ComPtr<Fx::IEffect> nop = ComPtr<Fx::IEffect>::Adopt(new TwRw::CD3DXEffectNop());
    for (const Platform::InterfaceId* id : {&Platform::IID_IUnknown, &Fx::IID_IBaseEffect, &Fx::IID_IEffect}) {
        void* asked = nullptr;
        EXPECT_EQ(nop->QueryInterface(*id, &asked), S_OK);
        EXPECT_NE(asked, nullptr);
        // A successful QueryInterface hands out a reference, so it is given back here. Otherwise
        // the AddRef below would not answer 2.
        static_cast<Platform::IUnknownLike*>(asked)->Release();
    }
    void* other = nullptr;
    EXPECT_NE(nop->QueryInterface(Fx::IID_IStateManager, &other), S_OK);
    EXPECT_EQ(other, nullptr);
    // The count stands at 1 because Adopt takes over the reference from new without adding one.
    // Both calls return the new count.
    EXPECT_EQ(nop->AddRef(), 2u);
    EXPECT_EQ(nop->Release(), 1u);
}

TEST(EffectNop, EveryOperationAnswersAsAnEffectThatDoesNothing) {
    ComPtr<Fx::IEffect> nop = ComPtr<Fx::IEffect>::Adopt(new TwRw::CD3DXEffectNop());
    Fx::IEffect* e = nop.Get();
    // Handles: all null; nothing is used.
    EXPECT_EQ(e->GetParameter(nullptr, 0), nullptr);
    EXPECT_EQ(e->GetParameterByName(nullptr, "World"), nullptr);
    EXPECT_EQ(e->GetParameterBySemantic(nullptr, "World"), nullptr);
    EXPECT_EQ(e->GetParameterElement(nullptr, 0), nullptr);
    EXPECT_EQ(e->GetTechnique(0), nullptr);
    EXPECT_EQ(e->GetTechniqueByName("T"), nullptr);
    EXPECT_EQ(e->GetPass(nullptr, 0), nullptr);
    EXPECT_EQ(e->GetPassByName(nullptr, "P"), nullptr);
    EXPECT_EQ(e->GetAnnotation(nullptr, 0), nullptr);
    EXPECT_EQ(e->GetAnnotationByName(nullptr, "a"), nullptr);
    EXPECT_EQ(e->GetCurrentTechnique(), nullptr);
    EXPECT_FALSE(e->IsParameterUsed(nullptr, nullptr));
    EXPECT_EQ(e->EndParameterBlock(), nullptr);
    // Starts as a non-null value, so the null found afterwards proves that the call wrote its
    // output.
    Fx::Handle next = reinterpret_cast<Fx::Handle>(1);
    EXPECT_EQ(e->FindNextValidTechnique(nullptr, &next), S_OK);
    EXPECT_EQ(next, nullptr);
    // The empty technique; one pass; the pass calls succeed.
    EXPECT_EQ(e->SetTechnique(nullptr), S_OK);
    EXPECT_EQ(e->ValidateTechnique(nullptr), S_OK);
    // Starts at 0, so the 1 must come from Begin.
    uint32_t passes = 0;
    EXPECT_EQ(e->Begin(&passes, 0), S_OK);
    EXPECT_EQ(passes, 1u);
    float f = 0;
    Gfx::Vec4 v{};
    Gfx::Matrix m{};
    const char* text = nullptr;
    // The calls run while the table is built. A braced list is evaluated from first to last, so
    // BeginPass, CommitChanges, EndPass and End follow the Begin above in that order, and moving
    // rows would change it. The last row shows that a non-null technique is refused.
    const struct {
        const char* what;
        Platform::Result result;
        Platform::Result expected;
    } cases[] = {
        {"BeginPass", e->BeginPass(0), S_OK},
        {"CommitChanges", e->CommitChanges(), S_OK},
        {"EndPass", e->EndPass(), S_OK},
        {"End", e->End(), S_OK},
        {"OnLostDevice", e->OnLostDevice(), S_OK},
        {"OnResetDevice", e->OnResetDevice(), S_OK},
        {"DeleteParameterBlock", e->DeleteParameterBlock(nullptr), ERR_INVALIDCALL},
        {"GetDesc", e->GetDesc(nullptr), E_FAIL},
        {"GetParameterDesc", e->GetParameterDesc(nullptr, nullptr), E_FAIL},
        {"GetTechniqueDesc", e->GetTechniqueDesc(nullptr, nullptr), E_FAIL},
        {"GetPassDesc", e->GetPassDesc(nullptr, nullptr), E_FAIL},
        {"SetValue", e->SetValue(nullptr, &f, 4), E_FAIL},
        {"GetValue", e->GetValue(nullptr, &f, 4), E_FAIL},
        {"SetBool", e->SetBool(nullptr, true), E_FAIL},
        {"SetInt", e->SetInt(nullptr, 1), E_FAIL},
        {"SetFloat", e->SetFloat(nullptr, 1), E_FAIL},
        {"GetFloat", e->GetFloat(nullptr, &f), E_FAIL},
        {"SetVector", e->SetVector(nullptr, &v), E_FAIL},
        {"GetVector", e->GetVector(nullptr, &v), E_FAIL},
        {"SetMatrix", e->SetMatrix(nullptr, &m), E_FAIL},
        {"GetMatrix", e->GetMatrix(nullptr, &m), E_FAIL},
        {"SetString", e->SetString(nullptr, "x"), E_FAIL},
        {"GetString", e->GetString(nullptr, &text), E_FAIL},
        {"SetTexture", e->SetTexture(nullptr, nullptr), E_FAIL},
        {"GetPool", e->GetPool(nullptr), E_FAIL},
        {"GetDevice", e->GetDevice(nullptr), E_FAIL},
        {"SetStateManager", e->SetStateManager(nullptr), E_FAIL},
        {"GetStateManager", e->GetStateManager(nullptr), E_FAIL},
        {"BeginParameterBlock", e->BeginParameterBlock(), E_FAIL},
        {"ApplyParameterBlock", e->ApplyParameterBlock(nullptr), E_FAIL},
        {"CloneEffect", e->CloneEffect(nullptr, nullptr), E_FAIL},
        {"SetTechnique(other)", e->SetTechnique(reinterpret_cast<Fx::Handle>(8)), E_FAIL},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

class IncludeManager : public TwRwTest::CEffectsTest {};

TEST_F(IncludeManager, ReadsTheFolderPlusTheNameAndFreesItsBuffer) {
    Add("Common2.fxh", "float A;\n");
    TwRw::CIncludeManager include{Tw::CStr(TwRw::kEffectFolder)};
    const void* data = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(include.Open(Fx::INCLUDE_LOCAL, "Common2.fxh", nullptr, &data, &bytes), S_OK);
    // Building the string from the returned size needs no terminating zero and also checks the
    // size, which is 9 bytes here.
    EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), "float A;\n");
    EXPECT_EQ(m_Folder->lastFlags & 0xFFFFu, TwRw::kEffectFileOpenFlags);
    // Close takes the pointer that Open returned. The buffer must not be read afterwards; the
    // calls below reuse data as an output slot.
    EXPECT_EQ(include.Close(data), S_OK);
    EXPECT_EQ(include.Close(nullptr), Platform::E_INVALIDARG);
    // These three calls leave out the name, the data slot and the size slot in turn. Complete
    // arguments with an unusable name give E_FAIL instead.
    EXPECT_EQ(include.Open(0, nullptr, nullptr, &data, &bytes), Platform::E_INVALIDARG);
    EXPECT_EQ(include.Open(0, "Common2.fxh", nullptr, nullptr, &bytes), Platform::E_INVALIDARG);
    EXPECT_EQ(include.Open(0, "Common2.fxh", nullptr, &data, nullptr), Platform::E_INVALIDARG);
    EXPECT_EQ(include.Open(0, "Missing.fxh", nullptr, &data, &bytes), E_FAIL);
    EXPECT_EQ(include.Open(0, "..\\Common2.fxh", nullptr, &data, &bytes), E_FAIL);
}

TEST(EffectNames, OnlyNamesInsideTheFolderAreAccepted) {
    // The folders flag decides whether a name may contain subfolders. The text itself is judged,
    // not where the path leads: a/../b is refused although it would resolve to b. Two dots inside
    // a longer part are harmless, so a..b passes.
    const struct {
        const char* name;
        bool folders;
        bool inside;
    } cases[] = {
        {"Default", false, true},       {"Sub\\File.fxh", true, true}, {"Sub\\File", false, false},
        {"..\\Up", true, false},        {"a/../b", true, false},       {"C:File", true, false},
        {"\\Root", true, false},        {"/Root", true, false},        {"", true, false},
        {"a..b", false, true},          {".", false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TwRw::IsNameInsideFolder(c.name, c.folders), c.inside) << c.name;
    EXPECT_FALSE(TwRw::IsNameInsideFolder(nullptr, true));
}

}  // namespace
