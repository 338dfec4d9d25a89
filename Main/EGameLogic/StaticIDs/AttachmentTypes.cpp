#include "EGameLogic/StaticIDs/AttachmentTypes.h"

#include "EGameLogic/StaticIDs/StaticID.h"

namespace EGL {

namespace {

// One static identifier per attachment type; each enters its name with its
// number into the attachment-type ID manager of every new game logic.
#define EGL_ATTACHMENT_TYPE_STATIC(name, number) CStaticAttachmentTypeID g_AttachmentTypeID_##name(#name, number);
EGL_ATTACHMENT_TYPES(EGL_ATTACHMENT_TYPE_STATIC)
#undef EGL_ATTACHMENT_TYPE_STATIC

// The battalion blocking a siege tower is registered a second time with
// the same name and number, which leaves the manager as it is.
CStaticAttachmentTypeID g_AttachmentTypeID_BattalionBlockingSiegeTowerAgain("ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER",
                                                                            ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER);

}  // namespace

}  // namespace EGL
