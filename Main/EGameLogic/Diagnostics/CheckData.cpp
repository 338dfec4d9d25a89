/*
 * Carries the text of a failed check from the manager to the catcher: ReportError throws an
 * exception that holds its own bounded copy. The single manager is owned by a file-local pointer,
 * which is null before creation and after destruction.
 */
#include "EGameLogic/Diagnostics/CheckData.h"

#include <cstring>

#include "TwLib/System/Registry.h"

namespace ECore {

namespace {

// Always terminates the target unless size is 0, when nothing is written. One byte is kept for the
// terminator: size 6 takes at most five characters.
void CopyBounded(char* target, uint32_t size, const char* text) {
    if (size == 0) return;
    size_t n = 0;
    if (text != nullptr) {
        while (n + 1 < size && text[n] != '\0') ++n;
        memcpy(target, text, n);
    }
    target[n] = '\0';
}

CDataCheckMgr* g_DataCheckMgr = nullptr;

}  // namespace

CDataCheckException::CDataCheckException(const char* text) : Tw::CException(nullptr, 0) {
    CopyBounded(m_Text, kTextSize, text);
}

CDataCheckException::CDataCheckException(const CDataCheckException& other) : Tw::CException(other) {
    memcpy(m_Text, other.m_Text, kTextSize);
}

CDataCheckException& CDataCheckException::operator=(const CDataCheckException& other) {
    Tw::CException::operator=(other);
    memcpy(m_Text, other.m_Text, kTextSize);
    return *this;
}

bool CDataCheckException::GetMessage(char* buffer, uint32_t size) const {
    if (buffer != nullptr) CopyBounded(buffer, size, m_Text);
    return true;
}

CDataCheckMgr::CDataCheckMgr(int32_t mode) : m_Mode(mode) {}

bool CDataCheckMgr::IsCheckingEnabled() const { return Tw::IsDevelopmentMachine(); }

bool CDataCheckMgr::IsCheckingEnabled2() const { return Tw::IsDevelopmentMachine(); }

void CDataCheckMgr::ReportError(const char* text) { throw CDataCheckException(text); }

CDataCheckMgr* CreateDataCheckMgr() {
    delete g_DataCheckMgr;
    // Cleared before the new object is made, so that a throwing allocation does not leave the
    // pointer on the deleted manager.
    g_DataCheckMgr = nullptr;
    g_DataCheckMgr = new CDataCheckMgr(1);
    return g_DataCheckMgr;
}

void DestroyDataCheckMgr() {
    delete g_DataCheckMgr;
    g_DataCheckMgr = nullptr;
}

CDataCheckMgr* GetDataCheckMgr() { return g_DataCheckMgr; }

}  // namespace ECore
