#pragma once
// Helpers of the effect tests: effect types of any props class, and the
// effects table stored and read back.

#include <memory>
#include <string>

#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Props/EffectProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EffectTestSupport {

// The props (taken) as a new effect type under a name of the prefix; its
// number.
inline uint32_t AddEffectProps(EGL::CEffectsProps& all, EGL::CEffectProps* props, const std::string& name) {
    auto& list = all.GetEffects();
    if (list.empty()) list.push_back(nullptr);
    props->ComputeDuration();
    list.push_back(props);
    const uint32_t type = static_cast<uint32_t>(list.size() - 1);
    Tw::CIDManager* names = Tw::GetIDManagerByKey(EGL::kEffectTypesIDManagerKey);
    if (names->GetIDByName(name.c_str()) == 0) names->RegisterID(name.c_str(), type);
    return type;
}

// The table written in the mode, emptied and read back; the effects told
// that they were loaded.
inline void SaveAndLoadEffects(EGL::CEffectManager& effects, uint32_t mode = Tw::SerializationModeXml) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        effects.Serialize(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    effects.RemoveAll();
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    effects.Serialize(reader.get());
    reader->EndOfBlock();
    effects.InitEffectsAfterLoad();
}

}  // namespace EffectTestSupport
