#pragma once
// Tw::CException and its family: failures of files, formats, serialization
// and memory carry a message and, where known, a source file and line.

#include <cstdint>
#include <exception>

#include "TwLib/Strings/Str.h"

namespace Tw {

class CException : public std::exception {
public:
    CException(const char* message, const char* file, int32_t line)
        : m_Message(message), m_File(file), m_Line(line) {}
    CException(const CStr& message, const char* file, int32_t line)
        : m_Message(message), m_File(file), m_Line(line) {}
    CException(const char* file, int32_t line) : m_File(file), m_Line(line) {}
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    ~CException() override = default;

    const CStr& GetMessage() const { return m_Message; }
    const char* GetFile() const { return m_File; }
    int32_t GetLine() const { return m_Line; }
    const char* what() const noexcept override { return m_Message.c_str(); }

protected:
    CStr m_Message;
    const char* m_File = nullptr;
    int32_t m_Line = 0;
};

class CMessageException : public CException {
public:
    using CException::CException;
};

class CInvalidIDException : public CException {
public:
    using CException::CException;
};

class CIDManagerLockedException : public CException {
public:
    using CException::CException;
};

// Formats printf-style (at most 4095 characters) and throws CException with
// no source file and line 0.
[[noreturn]] void ThrowFormattedError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Tw
