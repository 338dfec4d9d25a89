#include "Script/Persistence/LuaStateFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Script/Lua/LuaState.h"
#include "TwLib/Checksums/HmacSha256.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Strings/BoundedString.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/UserSecretKey.h"

namespace EScr {
namespace {

constexpr size_t kLuaStateFileMagicSize = sizeof kLuaStateFileMagic - 1;
constexpr size_t kLuaStateFileTrailerSize = kLuaStateFileDigestSize + kLuaStateFileMagicSize;
// Keeps digests of saved states apart from anything else the key signs.
constexpr char kLuaStateFileDigestLabel[] = "Saved script state, version 1";

void LuaStateFileDigest(const Tw::SUserSecretKey& key, const void* data, size_t size,
                        uint8_t digest[kLuaStateFileDigestSize]) {
    Tw::SHmacSha256Context context;
    Tw::HmacSha256Init(context, key.Bytes, sizeof key.Bytes);
    Tw::HmacSha256Update(context, kLuaStateFileDigestLabel, sizeof kLuaStateFileDigestLabel);
    Tw::HmacSha256Update(context, data, size);
    Tw::HmacSha256Final(context, digest);
}

const char* LuaStateFileReason(ELuaStateFileDigest digest) {
    switch (digest) {
        case ELuaStateFileDigest::None: return "the file was not written by this program";
        case ELuaStateFileDigest::Mismatch: return "the file was changed or written by another user";
        case ELuaStateFileDigest::NoKey: return "the key to check the file with is missing";
        case ELuaStateFileDigest::Valid: break;
    }
    return "";
}

}  // namespace

void WriteLuaStateFile(CLuaState* state, Tw::IStream& target, uint32_t serializationMode, const char* name) {
    Tw::CMemoryStream buffer;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(serializationMode, &buffer, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        state->SerializeGlobals(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    Tw::SUserSecretKey key;
    Tw::CStr error;
    const bool haveKey = Tw::GetUserSecretKey(key, error);
    target.Write(buffer.GetData(), buffer.GetSize());
    if (!haveKey) {
        Tw::LogPrintf(1, "Lua state \"%s\" is saved without a digest, so its functions will not load again: %s\n",
                      name != nullptr ? name : "", error.c_str());
        return;
    }
    uint8_t digest[kLuaStateFileDigestSize];
    LuaStateFileDigest(key, buffer.GetData(), buffer.GetSize(), digest);
    memset(key.Bytes, 0, sizeof key.Bytes);
    target.Write(digest, sizeof digest);
    target.Write(kLuaStateFileMagic, static_cast<uint32_t>(kLuaStateFileMagicSize));
}

SLuaStateFileResult ReadLuaStateFile(CLuaState* state, const void* data, size_t size, const char* name) {
    if (name == nullptr) name = "";
    if (size > 0xFFFFFFF0u) Tw::ThrowFormattedError("Lua state \"%s\": the file is too large!", name);
    SLuaStateFileResult result;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t contentSize = size;
    if (size >= kLuaStateFileTrailerSize &&
        memcmp(bytes + size - kLuaStateFileMagicSize, kLuaStateFileMagic, kLuaStateFileMagicSize) == 0) {
        contentSize = size - kLuaStateFileTrailerSize;
        Tw::SUserSecretKey key;
        Tw::CStr error;
        if (!Tw::GetUserSecretKey(key, error)) {
            result.Digest = ELuaStateFileDigest::NoKey;
            Tw::LogPrintf(1, "Lua state \"%s\": %s\n", name, error.c_str());
        } else {
            uint8_t digest[kLuaStateFileDigestSize];
            LuaStateFileDigest(key, bytes, contentSize, digest);
            memset(key.Bytes, 0, sizeof key.Bytes);
            result.Digest = Tw::EqualInConstantTime(digest, bytes + contentSize, sizeof digest)
                                ? ELuaStateFileDigest::Valid
                                : ELuaStateFileDigest::Mismatch;
        }
    }

    auto* stream = new Tw::CMemoryStream();
    stream->SetName(name);
    stream->Write(bytes, static_cast<uint32_t>(contentSize));
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    const ELuaFunctionCode code =
        result.Digest == ELuaStateFileDigest::Valid ? ELuaFunctionCode::Trusted : ELuaFunctionCode::Refuse;
    static_cast<SLuaGlobalsLoadResult&>(result) = state->SerializeGlobals(reader.get(), 1, code);
    reader->EndOfBlock();

    char message[1024] = "";
    if (result.RefusedFunctions != 0) {
        snprintf(message, sizeof message, "Lua state \"%s\": %u saved function(s) not loaded: %s", name,
                 result.RefusedFunctions, LuaStateFileReason(result.Digest));
    } else if (result.BrokenFunctions != 0) {
        snprintf(message, sizeof message, "Lua state \"%s\": %u saved function(s) not loaded: Lua refused their code",
                 name, result.BrokenFunctions);
    }
    if (result.RefusedGlobals != 0) {
        // The host's own tables and the globals' metatable stay the host's.
        Tw::AppendFormatBounded(message, sizeof message, "%sLua state \"%s\": %u global value(s) not loaded (the host's "
                                "tables or a metatable on the globals): %s",
                                message[0] != '\0' ? "; " : "", name, result.RefusedGlobals,
                                LuaStateFileReason(result.Digest));
    }
    result.Message = message;
    if (!result.Message.IsEmpty()) Tw::LogPrintf(1, "%s\n", result.Message.c_str());
    return result;
}

}  // namespace EScr
