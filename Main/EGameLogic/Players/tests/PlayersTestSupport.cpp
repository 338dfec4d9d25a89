#include "EGameLogic/Players/tests/PlayersTestSupport.h"

#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace PlayersTest {
namespace {

void MakeStatusOfNewPlayer(EGL::CPlayerManager& manager, int32_t player) { manager.CreatePlayerStatus(player); }

}  // namespace

std::string WriteXml(const char* block, const std::function<void(Tw::ISerializer*)>& body) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
        writer->BeginOfBlock(block, 1, 1, 0);
        body(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

void ReadXml(const std::string& xml, const char* block, const std::function<void(Tw::ISerializer*)>& body) {
    Tw::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(&stream, false, false));
    reader->BeginOfBlock(block, 1, 1, 0);
    body(reader.get());
    reader->EndOfBlock();
}

std::string ReplaceFirst(std::string text, const std::string& part, const std::string& replacement) {
    const size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    if (at != std::string::npos) text.replace(at, part.size(), replacement);
    return text;
}

void CPlayersTest::SetUp() {
    EGL::SetPlayerServices(&m_Services);
    EGL::SPlayerHooks hooks;
    hooks.PlayerAdded = &MakeStatusOfNewPlayer;
    m_PreviousHooks = EGL::SetPlayerHooks(hooks);
    m_Manager = std::make_unique<EGL::CPlayerManager>();
    m_Services.Manager = m_Manager.get();
}

void CPlayersTest::TearDown() {
    m_Manager.reset();
    m_Services.Manager = nullptr;
    EGL::SetPlayerHooks(m_PreviousHooks);
    EGL::SetPlayerServices(nullptr);
}

void CPlayersTest::AddEntity(int32_t player, uint32_t id, uint32_t type, const EGL::C2DVector& position) {
    SFakeEntity& entity = m_Services.Entities[id];
    entity.Type = type;
    entity.Position = position;
    if (EGL::CEntityVectorMap* entities = m_Manager->GetEntityVectorMap(player)) entities->AddEntity(type, id);
}

}  // namespace PlayersTest
