#pragma once
// The member loop over a member table: every entry goes to the serializer's
// value operations.  Instantiated for ISerializer (virtual calls) and for
// serializers of a final class, where the calls are direct; such a class may
// have a BeginTableMember(table, entry) that is asked first for each entry
// and answers false to pass it over.

#include <cstdint>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace Tw {

template <class Self>
void ISerializer::DispatchMembers(Self& self, void* object, SMemberDescriptor* table, bool plainValueFlagsZero) {
    if (table == nullptr) return;
    auto* base = static_cast<uint8_t*>(object);
    for (SMemberDescriptor* e = table + 1; e->kind != MemberKindEnd; ++e) {
        // A serializer may prepare each entry, or pass it over.
        if constexpr (requires { self.BeginTableMember(table, e); }) {
            if (!self.BeginTableMember(table, e)) continue;
        }
        void* p = base + e->offset;
        const char* name = e->name;
        const uint32_t flags = plainValueFlagsZero ? 0 : e->flags;
        switch (e->kind) {
            case MemberKindBool: self.SerializeBool(*static_cast<bool*>(p), name, flags); break;
            case MemberKindFloat: self.SerializeFloat(*static_cast<float*>(p), name, flags); break;
            case MemberKindDouble: self.SerializeDouble(*static_cast<double*>(p), name, flags); break;
            case MemberKindInt8: self.SerializeInt8(*static_cast<int8_t*>(p), name, flags); break;
            case MemberKindInt16: self.SerializeInt16(*static_cast<int16_t*>(p), name, flags); break;
            case MemberKindInt32: self.SerializeInt32(*static_cast<int32_t*>(p), name, flags); break;
            case MemberKindInt64: self.SerializeInt64(*static_cast<int64_t*>(p), name, flags); break;
            case MemberKindUInt8: self.SerializeUInt8(*static_cast<uint8_t*>(p), name, flags); break;
            case MemberKindUInt16: self.SerializeUInt16(*static_cast<uint16_t*>(p), name, flags); break;
            case MemberKindUInt32: self.SerializeUInt32(*static_cast<uint32_t*>(p), name, flags); break;
            case MemberKindUInt64: self.SerializeUInt64(*static_cast<uint64_t*>(p), name, flags); break;
            case MemberKindChar: self.SerializeChar(*static_cast<char*>(p), name, flags); break;
            case MemberKindID: {
                CIDManager* manager = GetMemberIDManager(e);
                if (manager == nullptr) static_cast<ISerializer&>(self).ThrowMemberIDManagerMissing(e->idManagerKey);
                self.SerializeID(*static_cast<uint32_t*>(p), manager, name, e->flags);
                break;
            }
            case MemberKindStr: self.SerializeStr(*static_cast<CStr*>(p), name, flags); break;
            case MemberKindWStr: self.SerializeWStr(*static_cast<CWStr*>(p), name, flags); break;
            case MemberKindClassID: self.SerializeClassID(*static_cast<uint32_t*>(p), name, flags); break;
            case MemberKindBaseClass:
                if (e->helper != nullptr) e->helper->Serialize(&self, object, nullptr, 0);
                break;
            case MemberKindMemberObject:
                if (e->helper != nullptr) e->helper->Serialize(&self, p, name, e->flags);
                break;
            default:
                ThrowFormattedError("Invalid member kind %d in a member table!", e->kind);
        }
    }
}

}  // namespace Tw
