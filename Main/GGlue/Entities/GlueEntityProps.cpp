/*
 * Reads, writes and frees the parts of one entity type: its logic props, display props and
 * behavior pairs. Both directions of Serialize go through the same block names in the same order
 * and then call the editor's hook. Reading leaves the created parts in raw pointers that the
 * record's destructor does not free, so whoever keeps a record has to call DeleteParts.
 */
#include "GGlue/Entities/GlueEntityProps.h"

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

namespace {

EditorPropsHook g_EditorPropsHook = nullptr;

// Reads a class-factory block and keeps the object only when it is a T.
template <class T>
T* ReadPart(Tw::ISerializer* serializer, const char* name) {
    Tw::IObject* object = serializer->ReadNewObject(name, Tw::SerializationFlagOptional);
    T* part = dynamic_cast<T*>(object);
    // An object of the wrong class is freed here because nothing else holds it. Without an object,
    // both the cast and the delete accept null.
    if (part == nullptr) delete object;
    return part;
}

}  // namespace

EditorPropsHook SetEditorPropsHook(EditorPropsHook hook) {
    const EditorPropsHook previous = g_EditorPropsHook;
    g_EditorPropsHook = hook;
    return previous;
}

EditorPropsHook GetEditorPropsHook() { return g_EditorPropsHook; }

void CGlueEntityProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (serializer->IsReading()) {
        // The old pointers are overwritten without being freed and the behaviors are appended, so
        // reading needs a record that has no parts yet.
        Logic = ReadPart<EGL::CEntityProps>(serializer, "Logic");
        Display = ReadPart<ED::CEntityProps>(serializer, "Display");
        const uint32_t count = serializer->BeginOfCollection("Behaviors", 0, Tw::SerializationFlagOptional);
        for (uint32_t i = 0; i < count; ++i) {
            serializer->BeginOfBlock("Behavior", 1, 1, 0);
            SBehaviorPropsPair pair;
            pair.Logic = ReadPart<EGL::CBehaviorProps>(serializer, "Logic");
            Behaviors.push_back(pair);  // owned by the record from here on
            // The pair is already in the vector, so if this read throws, DeleteParts can still
            // reach the logic half.
            Behaviors.back().Display = ReadPart<ED::CBehaviorProps>(serializer, "Display");
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
    } else {
        serializer->WriteObject(Logic, "Logic", Tw::SerializationFlagOptional);
        serializer->WriteObject(Display, "Display", Tw::SerializationFlagOptional);
        serializer->BeginOfCollection("Behaviors", static_cast<uint32_t>(Behaviors.size()),
                                      Tw::SerializationFlagOptional);
        for (SBehaviorPropsPair& pair : Behaviors) {
            serializer->BeginOfBlock("Behavior", 1, 1, 0);
            serializer->WriteObject(pair.Logic, "Logic", Tw::SerializationFlagOptional);
            serializer->WriteObject(pair.Display, "Display", Tw::SerializationFlagOptional);
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
    }
    if (g_EditorPropsHook != nullptr) g_EditorPropsHook(TypeID, serializer, "MapEditorProps", 1);
}

// Copies share these pointers, so the parts of any other copy dangle after this call. A second
// call on the same record does nothing.
void CGlueEntityProps::DeleteParts() {
    delete Display;
    Display = nullptr;
    delete Logic;
    Logic = nullptr;
    for (SBehaviorPropsPair& pair : Behaviors) {
        delete pair.Logic;
        delete pair.Display;
    }
    Behaviors.clear();
}

TW_REGISTER_CLASS(GGlue::CGlueEntityProps, CGlueEntityProps::kClassId);

}  // namespace GGlue
