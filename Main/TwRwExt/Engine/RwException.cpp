/*
 * Captures the kit's last error while the exception is being constructed, so build it before
 * another kit call can change that error.
 */
#include "TwRwExt/Engine/RwException.h"

#include "Platform/Kit/Core/Error.h"

namespace TwRw {

CRwException::CRwException(const char* message, const char* file, int32_t line)
    : Tw::CMessageException(message, file, line) {
    Platform::Kit::Error error{};
    Platform::Kit::GetLastError(&error);
    m_PluginID = error.pluginID;
    m_ErrorCode = error.errorCode;
}

// Carries the stored codes over instead of asking the kit again.
CRwException::CRwException(const CRwException& other)
    : Tw::CMessageException(other), m_PluginID(other.m_PluginID), m_ErrorCode(other.m_ErrorCode) {}

}  // namespace TwRw
