#pragma once
// TwRw::CRwException: a kit call of the engine's start failed.  The message
// is the failing call's text; the kit's last error (plug-in and code) is
// read when the exception is made.

#include <cstdint>

#include "TwLib/Errors/Exception.h"

namespace TwRw {

class CRwException : public Tw::CMessageException {
public:
    CRwException(const char* message, const char* file, int32_t line);
    CRwException(const CRwException& other);
    CRwException& operator=(const CRwException&) = default;
    ~CRwException() override = default;

    int32_t GetPluginID() const { return m_PluginID; }
    int32_t GetErrorCode() const { return m_ErrorCode; }

private:
    int32_t m_PluginID = 0;
    int32_t m_ErrorCode = 0;
};

}  // namespace TwRw
