// Function references: lazy resolution, binding and detaching, calls and
// their results, command texts, coroutines and the stored form.

#include <memory>
#include <string>

#include "Script/Lua/tests/LuaTestSupport.h"
#include "Script/References/LuaFuncRef.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using EScrTest::CLuaTest;
using FuncRef = CLuaTest;

TEST_F(FuncRef, AGlobalReferenceResolvesOnceItsFunctionExistsAndItIsMarkedDirty) {
    EScr::CLuaFuncRefGlobal ref(m_State, "Later");
    EXPECT_EQ(ref.GetLuaState(), m_State);
    // This first IsValid performs the lookup and remembers the miss. Without it the reference
    // would still be unresolved after Later is defined, and the next check would find the
    // function.
    EXPECT_FALSE(ref.IsValid());
    Run("function Later() calls = (calls or 0) + 1 end");
    // Resolved once as missing: it stays so until something marks it dirty.
    EXPECT_FALSE(ref.IsValid());
    // Setting the same name again is enough: it makes the reference look the name up once more at
    // the next use.
    ref.SetFuncName("Later");
    EXPECT_TRUE(ref.IsValid());
    EXPECT_TRUE(ref.Call(0, 0));
    EXPECT_EQ(Global("calls"), "1");
    // A reference keeps the function it resolved, even after the global
    // changes, until it is refreshed.
    Run("function Later() calls = 100 end");
    // The count rising from 1 to 2 shows that the first body ran again. The new body would have
    // set calls to 100.
    EXPECT_TRUE(ref.Call(0, 0));
    EXPECT_EQ(Global("calls"), "2");
    ref.Refresh();
    EXPECT_TRUE(ref.Call(0, 0));
    EXPECT_EQ(Global("calls"), "100");
    // Not a function: no reference.
    Run("NotAFunction = 5");
    ref.SetFuncName("NotAFunction");
    EXPECT_FALSE(ref.IsValid());
    ref.SetFuncName(nullptr);
    EXPECT_EQ(ref.GetFuncName(), "");
    EXPECT_FALSE(ref.IsValid());
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(FuncRef, ClosingTheStateDetachesItsReferences) {
    EScr::CLuaState* other = EScr::CreateLuaState(nullptr, 0);
    ASSERT_TRUE(other->RunString("function F() return 1 end"));
    // This one lives on the heap so that it can be destroyed before the test ends and the bound
    // set examined afterwards.
    auto ref = std::make_unique<EScr::CLuaFuncRefGlobal>(other, "F");
    EScr::CLuaFuncRefGlobal second(other, "F");
    EXPECT_TRUE(ref->IsValid());
    EXPECT_EQ(other->GetUserData()->m_BoundRefs.size(), 2u);
    EScr::CloseLuaState(other);
    // Closing the state goes through its bound references and clears both the state pointer and
    // the registry reference, so that no later use reaches the closed state.
    EXPECT_EQ(ref->GetLuaState(), nullptr);
    EXPECT_EQ(ref->GetReference(), EScr::kNoLuaReference);
    EXPECT_FALSE(ref->IsValid());
    EXPECT_FALSE(ref->Call(0, 0));
    EXPECT_EQ(ref->CallForInt(0), 0);
    // The owner binds it again.
    Run("function F() return 7 end");
    // The name F survived the detaching, so giving the reference a state is all it needs. The
    // answer 7 comes from the fixture's F; the closed state's F returned 1.
    ref->SetLuaState(m_State);
    EXPECT_EQ(ref->CallForInt(0), 7);
    ref.reset();  // leaves the state's set
    // The set is empty because second was never bound again; it still has no state.
    EXPECT_TRUE(m_State->GetUserData()->m_BoundRefs.empty());
}

// Only the first result counts. Booleans give 1 or 0, fractions are cut toward zero, and numbers
// beyond the int32_t range stop at its limit, so 3e10 gives 2147483647. A string gives 0 even
// where Lua could convert it, as does a missing result.
TEST_F(FuncRef, CallForIntTurnsResultsIntoNumbers) {
    struct SCase {
        const char* body;
        int32_t expected;
    };
    const SCase cases[] = {
        {"return true", 1},   {"return false", 0},  {"return 2.9", 2},       {"return -2.9", -2},
        {"return '1'", 0},    {"return nil", 0},    {"", 0},                 {"return {}", 0},
        {"return 1, 2", 1},   {"return 3e10", 2147483647},
    };
    for (const SCase& c : cases) {
        Run(std::string("function R() ") + c.body + " end");
        // Each case needs a fresh reference, since one that had already resolved R would keep
        // calling the body of the case before.
        EScr::CLuaFuncRefGlobal ref(m_State, "R");
        EXPECT_EQ(ref.CallForInt(0), c.expected) << c.body;
        EXPECT_EQ(lua_gettop(L()), 0) << c.body;
    }
}

TEST_F(FuncRef, ArgumentsAndResultsAndFailuresLeaveTheStackClean) {
    Run("g_DisplayScriptErrors = true "
        "function Add(a, b) return a + b, a * b end "
        "function Fails(a) local x = nil; return x.field end");
    EScr::CLuaFuncRefGlobal add(m_State, "Add");
    lua_pushinteger(L(), 99);  // something of the caller's below the arguments
    lua_pushinteger(L(), 3);
    lua_pushinteger(L(), 4);
    // Two results take the place of the two arguments above the caller's 99, so the top stays at
    // 3, with the sum 7 at index 2 and the product 12 at index 3.
    ASSERT_TRUE(add.Call(2, 2));
    EXPECT_EQ(lua_gettop(L()), 3);
    EXPECT_EQ(lua_tointeger(L(), 2), 7);
    EXPECT_EQ(lua_tointeger(L(), 3), 12);
    lua_settop(L(), 1);

    // A failing call is reported and its arguments are gone.
    EScr::CLuaFuncRefGlobal fails(m_State, "Fails");
    lua_pushinteger(L(), 1);
    EXPECT_FALSE(fails.Call(1, 1));
    // One result was asked for, but a failed call pushes no nil in its place: only the caller's 99
    // remains. Callers must look at the answer of Call before reading results.
    EXPECT_EQ(lua_gettop(L()), 1);
    ASSERT_EQ(m_Sink.boxes.size(), 1u);
    EXPECT_TRUE(EScrTest::IsReportStartingWith(m_Sink.boxes[0], "LUA_ERRRUN: ")) << m_Sink.boxes[0];

    // Unresolved: the arguments go too, nothing is reported.
    EScr::CLuaFuncRefGlobal missing(m_State, "Missing");
    lua_pushinteger(L(), 1);
    lua_pushinteger(L(), 2);
    EXPECT_FALSE(missing.Call(2, 0));
    EXPECT_EQ(lua_gettop(L()), 1);
    EXPECT_EQ(m_Sink.boxes.size(), 1u);
    EXPECT_EQ(lua_tointeger(L(), 1), 99);

    // CallWithNumber passes one number.
    Run("function Zoom(x) zoom = x * 2 end");
    EScr::CLuaFuncRefGlobal zoom(m_State, "Zoom");
    // The fraction must survive the passing: 1.25 doubled is 2.5, where a number cut to an integer
    // would give 2.
    EXPECT_TRUE(zoom.CallWithNumber(1.25));
    EXPECT_EQ(Global("zoom"), "2.5");
}

// A script that never ends is stopped by the script's limits; the reference
// answers 0 and stays usable.
TEST_F(FuncRef, AnEndlessFunctionIsStopped) {
    EScr::SScriptLimits limits;
    limits.m_InstructionBudget = 200000;
    m_State->SetScriptLimits(limits);
    Run("function Loop() while true do end end function Fine() return 1 end");
    EScr::CLuaFuncRefGlobal loop(m_State, "Loop");
    EScr::CLuaFuncRefGlobal fine(m_State, "Fine");
    EXPECT_EQ(loop.CallForInt(0), 0);
    // The budget used up by Loop must not carry over, or this short call on the same state would
    // be stopped as well.
    EXPECT_EQ(fine.CallForInt(0), 1);
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(FuncRef, CommandReferencesCompileTheirText) {
    Run("g_DisplayScriptErrors = true");
    // The 42 is a value the reference merely carries and hands back through GetValue. What
    // CallForInt answers is the chunk's own return value, 5.
    EScr::CLuaFuncRefCommand command(m_State, "ran = (ran or 0) + 1 return 5", 42);
    EXPECT_EQ(command.GetValue(), 42);
    EXPECT_EQ(command.CallForInt(0), 5);
    EXPECT_EQ(command.CallForInt(0), 5);
    EXPECT_EQ(Global("ran"), "2");

    // New text replaces the chunk compiled before, and IsValid is what compiles it, so the syntax
    // error is reported without any call.
    command.SetCommand("this is not lua");
    EXPECT_FALSE(command.IsValid());
    ASSERT_EQ(m_Sink.boxes.size(), 1u);
    EXPECT_TRUE(EScrTest::IsReportStartingWith(m_Sink.boxes[0], "LUA_ERRSYNTAX: ")) << m_Sink.boxes[0];

    // Precompiled code is never loaded.
    command.SetCommand("\x1bLua\x51");
    EXPECT_FALSE(command.IsValid());
    command.SetCommand(nullptr);
    EXPECT_FALSE(command.IsValid());
    EXPECT_EQ(lua_gettop(L()), 0);
}

// A script function receives the running coroutine's lua_State: a reference
// made from it is bound to the main state, which outlives the coroutine.
std::unique_ptr<EScr::CLuaFuncRefGlobal>& CoroutineMadeRef() {
    // A lua_CFunction has no access to the test's locals, so the reference is passed from the
    // script's call to the test through this static.
    static std::unique_ptr<EScr::CLuaFuncRefGlobal> ref;
    return ref;
}

int MakeRefFromCallingThread(lua_State* L) {
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    CoroutineMadeRef() = std::make_unique<EScr::CLuaFuncRefGlobal>(state, state->ToString(1));
    return 0;
}

TEST_F(FuncRef, AReferenceMadeInACoroutineIsBoundToTheMainState) {
    m_State->RegisterFunction("Test", "MakeRef", MakeRefFromCallingThread, nullptr);
    // The coroutine is left suspended, then dropped and collected. A reference that had kept the
    // coroutine's lua_State would now point at a freed thread.
    Run("function Target() return 3 end "
        "local co = coroutine.create(function() Test.MakeRef('Target') coroutine.yield() end) "
        "coroutine.resume(co) co = nil collectgarbage('collect')");
    ASSERT_NE(CoroutineMadeRef(), nullptr);
    EXPECT_EQ(CoroutineMadeRef()->GetLuaState(), m_State);
    EXPECT_EQ(CoroutineMadeRef()->CallForInt(0), 3);
    // The static outlives the fixture, so the reference is released here while its state is still
    // open.
    CoroutineMadeRef().reset();
}

TEST_F(FuncRef, AStateWithoutAUserRecordLeavesTheReferenceUnbound) {
    // A state made directly by the Lua library has no user record, and so no set of bound
    // references through which closing could detach this one.
    lua_State* plain = luaL_newstate();
    EScr::CLuaFuncRefGlobal ref(EScr::CLuaState::From(plain), "F");
    EXPECT_EQ(ref.GetLuaState(), nullptr);
    EXPECT_FALSE(ref.IsValid());
    // The state closes while ref is still alive, which works only because ref never kept a pointer
    // to it.
    lua_close(plain);
}

TEST_F(FuncRef, TheStoredFormHoldsTheNameAndReadingMarksDirty) {
    Run("function First() return 1 end function Second() return 2 end");
    EScr::CLuaFuncRefGlobal written(m_State, "Second");
    Tw::CMemoryStream stream;
    {
        // The inner scope ends the writer before the stream is read back.
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
        writer->BeginOfBlock("Ref", 1, 1, 0);
        written.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    const std::string xml = Tw::Testing::StreamText(stream);
    EXPECT_NE(xml.find("<FuncName>Second</FuncName>"), std::string::npos) << xml;

    EScr::CLuaFuncRefGlobal read(m_State, "First");
    // This call resolves First, so the dirty mark checked below can only come from the reading.
    EXPECT_EQ(read.CallForInt(0), 1);
    // release() gives up ownership of the stream here, while the writer above worked on one that
    // belongs to the test.
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReader(Tw::Testing::StreamWith(xml, "ref.xml").release(), true, false));
    reader->BeginOfBlock("Ref", 1, 1, 0);
    read.Serialize(reader.get(), 1);
    reader->EndOfBlock();
    // This has to be checked before CallForInt, which resolves the reference.
    EXPECT_TRUE(read.IsDirty());
    EXPECT_EQ(read.GetFuncName(), "Second");
    EXPECT_EQ(read.CallForInt(0), 2);
}

}  // namespace
