/*
 * Answers an interface query by comparing ids. Success adds a reference that the caller must
 * release; a refused query leaves the count as it was, and an unknown id also nulls the out
 * pointer.
 */
#include "Platform/Common/Unknown.h"

namespace Platform {

const InterfaceId IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

Result AnswerQuery(IUnknownLike* self, const InterfaceId& asked, void** object,
                   std::initializer_list<const InterfaceId*> ids) {
    if (object == nullptr) return E_INVALIDARG;
    bool known = asked == IID_IUnknown;
    for (const InterfaceId* id : ids) known = known || asked == *id;
    if (!known) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    self->AddRef();
    *object = self;
    return S_OK;
}

}  // namespace Platform
