#pragma once
// Data checks of the type data: every type props object and container can
// test its own values after loading (ECore::ICheckData); a failed check is
// reported through the process-wide data check manager, which throws
// ECore::CDataCheckException.

#include <cstdint>

#include "TwLib/Errors/Exception.h"

namespace ECore {

class ICheckData {
public:
    virtual ~ICheckData() = default;
    // context names what is checked (the entity type's name, for example) or
    // is null.
    virtual bool CheckData(const char* context) = 0;
};

class CDataCheckException : public Tw::CException {
public:
    static constexpr uint32_t kTextSize = 256;

    // Keeps at most 255 characters of text (null: the empty text).
    explicit CDataCheckException(const char* text);
    CDataCheckException(const CDataCheckException& other);
    CDataCheckException& operator=(const CDataCheckException& other);
    ~CDataCheckException() override = default;

    using Tw::CException::GetMessage;
    // Copies the stored text into buffer (at most size - 1 characters, always
    // terminated when size > 0); answers true.
    virtual bool GetMessage(char* buffer, uint32_t size) const;
    const char* GetText() const { return m_Text; }
    const char* what() const noexcept override { return m_Text; }

private:
    char m_Text[kTextSize];
};

class CDataCheckMgr {
public:
    explicit CDataCheckMgr(int32_t mode);
    CDataCheckMgr(const CDataCheckMgr&) = delete;
    CDataCheckMgr& operator=(const CDataCheckMgr&) = delete;
    virtual ~CDataCheckMgr() = default;

    // The development-machine flag.
    virtual bool IsCheckingEnabled() const;
    virtual bool IsCheckingEnabled2() const;
    // Throws CDataCheckException carrying the text.
    [[noreturn]] virtual void ReportError(const char* text);

    int32_t GetMode() const { return m_Mode; }

private:
    [[maybe_unused]] uint32_t m_Reserved0 = 0;
    [[maybe_unused]] uint32_t m_Reserved1 = 0;
    int32_t m_Mode;
    [[maybe_unused]] uint32_t m_Flag = 1;
};

// Deletes the current instance, if any, and creates one with mode 1.
CDataCheckMgr* CreateDataCheckMgr();
// Deletes the current instance (if any) and clears the accessor.
void DestroyDataCheckMgr();
CDataCheckMgr* GetDataCheckMgr();

}  // namespace ECore
