/*
 * Builds and clears the surroundings a game logic test runs in. SetUp mounts the sample data,
 * supplies the ID managers, registers two entity types and points the entity and checkpoint logs
 * at m_Log, so their entries mix with those of the parts in the order things happen. A test that
 * needs scripts calls MakeLuaState before Create, because MakeInit hands over m_Lua as it is at
 * that moment. TearDown ends the logic before anything it was given.
 */
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"

#include <cstdlib>
#include <string>

#include "EGameLogic/Props/Technologies.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/System/InitCheckpoint.h"

namespace GameLogicTest {

namespace {

// Data/base/shr of the sample data: the logic reads Logic.xml and the
// technology files from there.
std::string LogicTestSharedData() {
    const char* root = std::getenv("TW_DATA_ROOT");
    // An empty TW_DATA_ROOT counts as unset. With "/data" the result is "/data/base/shr",
    // otherwise the source tree's Data directory is used.
    const std::string data = root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
    return data + "/base/shr";
}

// The ID managers of the type data that the logic's files (and the task
// lists they name) name.
const uint32_t kLogicTestTypeDataKeys[] = {0x68D5322Du, 0xD9EDD2FDu, 0x6C908ECDu, 0x644B28E4u, 0x044356DDu,
                                           0xA0773D5Du, 0xAF65A62Du, 0x94849E7Du, 0x32491EC5u, 0xE2E1812Du,
                                           0xDBC9684Du, 0xC861F72Du};

TLog* g_CheckpointLog = nullptr;

void RecordLogicCheckpoint(const char* source, int32_t line, int32_t) {
    // Compares the text, not the pointers, and drops checkpoints from other sources.
    if (g_CheckpointLog != nullptr && std::string(source) == EGL::g_GameLogicCheckpointSource) {
        g_CheckpointLog->push_back("checkpoint " + std::to_string(line));
    }
}

struct SSilentSink : Tw::IUserNotifySink {
    void ShowMessageBox(const char*, const char*, uint32_t) override {}
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char*) override {}
};
SSilentSink g_LogicTestSink;

}  // namespace

TLog*& LoggedEntityLog() {
    // Returned by reference so that SetUp and TearDown can assign it; while it is null, entities
    // log nothing.
    static TLog* log = nullptr;
    return log;
}

CLoggedEntity::~CLoggedEntity() {
    if (LoggedEntityLog() != nullptr) LoggedEntityLog()->push_back("delete entity " + std::to_string(GetID()));
}

void CLoggedEntity::ExecuteTurn() {
    if (LoggedEntityLog() != nullptr) LoggedEntityLog()->push_back("turn entity " + std::to_string(GetID()));
}

TW_REGISTER_CLASS(CLoggedEntity, CLoggedEntity::kClassId);

void CGameLogicTest::MountSampleData() {
    Tw::GetFileSystemMgr()->UnmountAll();
    ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(LogicTestSharedData().c_str(), false, {}));
}

void CGameLogicTest::SetUp() {
    MountSampleData();
    for (uint32_t key : kLogicTestTypeDataKeys) {
        // Only missing managers are made. m_IDManagers owns those, so TearDown removes them and
        // leaves earlier ones alone.
        if (Tw::GetIDManagerByKey(key) == nullptr) m_IDManagers.push_back(std::make_unique<Tw::CIDManager>(key));
    }
    EGL::LoadTechnologies();
    Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
    // The "%s%d" is deliberate: a trace test expects it to come out as plain text.
    ASSERT_EQ(types->RegisterID("PU_Logged%s%d", kLoggedType), kLoggedType);
    ASSERT_EQ(types->RegisterID("PU_Other", kOtherType), kOtherType);
    m_EntitiesProps.Reset(types);
    m_LoggedProps.Class = CLoggedEntity::kClassId;
    m_LoggedProps.ForceNoPlayer = false;
    m_OtherProps.ForceNoPlayer = false;
    m_EntitiesProps.SetProps(kLoggedType, &m_LoggedProps);
    m_EntitiesProps.SetProps(kOtherType, &m_OtherProps);
    LoggedEntityLog() = &m_Log;
    g_CheckpointLog = &m_Log;
    Tw::SetInitCheckpointHook(&RecordLogicCheckpoint);
    EGL::SetGameLogicParts(&m_Parts);
    m_PreviousSink = Tw::SetUserNotifySink(&g_LogicTestSink);
}

void CGameLogicTest::TearDown() {
    // Must come first: the parts write their "delete" entries into m_Log, and the logic was given
    // m_Lua.
    Destroy();
    if (m_Lua != nullptr) EScr::CloseLuaState(m_Lua);
    Tw::SetUserNotifySink(m_PreviousSink);
    EGL::SetGameLogicParts(nullptr);
    Tw::SetInitCheckpointHook(nullptr);
    g_CheckpointLog = nullptr;
    LoggedEntityLog() = nullptr;
    EGL::DestroyTechnologyIDManager();
    m_IDManagers.clear();
    Tw::GetFileSystemMgr()->UnmountAll();
}

EGL::SGameLogicInit CGameLogicTest::MakeInit() {
    EGL::SGameLogicInit init{};
    init.EntitiesProps = &m_EntitiesProps;
    init.OutsideListener = &m_AI;
    init.GlobalScriptState = m_Lua;
    init.LocalScriptState = m_Lua;
    return init;
}

EGL::CGameLogic* CGameLogicTest::Create(const EGL::SGameLogicInit& init) {
    // m_Logic holds one logic, so call Destroy before creating another.
    m_Logic = EGL::CreateGameLogic(init);
    return m_Logic;
}

void CGameLogicTest::Destroy() {
    // Clearing the pointer makes a second call do nothing, which lets tests destroy the logic
    // before TearDown does.
    if (m_Logic != nullptr) m_Logic->Destroy();
    m_Logic = nullptr;
}

EScr::CLuaState* CGameLogicTest::MakeLuaState() {
    m_Lua = EScr::CreateLuaState(nullptr, 0);
    EScr::RegisterScriptBindings(EScr::GetLogicScriptBindingList(), m_Lua, "Logic");
    EScr::RegisterScriptBindings(EScr::GetLogicGlobalScriptBindingList(), m_Lua, "Logic");
    return m_Lua;
}

void CGameLogicTest::Run(const std::string& code) { ASSERT_TRUE(m_Lua->RunString(code.c_str())) << code; }

std::string CGameLogicTest::Global(const char* name) {
    lua_State* L = m_Lua->GetLua();
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    // Copied before the pop, since Lua may free the text afterwards. Numbers arrive as text (1500
    // gives "1500"), a table gives "table".
    std::string value = text != nullptr ? text : lua_isnil(L, -1) ? "nil" : lua_typename(L, lua_type(L, -1));
    lua_pop(L, 1);
    return value;
}

TLog CGameLogicTest::LogFrom(const std::string& start) const {
    for (size_t i = 0; i < m_Log.size(); ++i) {
        // rfind from position 0 can match only there, so this is a prefix test. Without a match
        // the result is empty.
        if (m_Log[i].rfind(start, 0) == 0) return TLog(m_Log.begin() + static_cast<std::ptrdiff_t>(i), m_Log.end());
    }
    return {};
}

}  // namespace GameLogicTest
