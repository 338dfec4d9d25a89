/*
 * Keeps a single last error and its message for the whole process: SetError overwrites both
 * together, and they stay until the next SetError or until ClearLastError, which the kit-wide
 * reset also goes through.
 */
#include "Platform/Kit/Core/Error.h"

#include "Platform/Kit/Core/Globals.h"

namespace Platform::Kit {

namespace {
Error g_KitLastError{0, ERR_NONE};
std::string g_KitLastMessage;
}  // namespace

Error* GetLastError(Error* out) {
    if (out != nullptr) *out = g_KitLastError;
    return out;
}

const std::string& GetLastErrorMessage() { return g_KitLastMessage; }

bool SetError(int32_t pluginID, int32_t code, std::string message) {
    g_KitLastError = Error{pluginID, code};
    g_KitLastMessage = std::move(message);
    return false;
}

void ClearLastError() {
    g_KitLastError = Error{0, ERR_NONE};
    g_KitLastMessage.clear();
}

namespace Detail {
void ResetErrorGlobals() { ClearLastError(); }
}  // namespace Detail

}  // namespace Platform::Kit
