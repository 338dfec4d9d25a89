#pragma once
// Helpers of the window tests: a window that logs what reaches it, and a
// capture of the test failures that Drive reports.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Common/Violations.h"
#include "Platform/Win/Ui/Dialog.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Window.h"

namespace WinTest {

using namespace Platform::Win;

struct SLogged {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int code = 0;  // WM_NOTIFY: the header's code
};

// What reached a window, in order.
struct CMessageLog {
    std::vector<SLogged> log;

    void Add(UINT message, WPARAM wParam, LPARAM lParam) {
        const int code = message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->code : 0;
        log.push_back(SLogged{message, wParam, lParam, code});
    }
    int Count(UINT message) const {
        int n = 0;
        for (const SLogged& entry : log) n += entry.message == message ? 1 : 0;
        return n;
    }
    // WM_COMMAND entries as "id/code".
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        for (const SLogged& entry : log) {
            if (entry.message == WM_COMMAND) {
                commands.push_back(std::to_string(LOWORD(entry.wParam)) + "/" + std::to_string(HIWORD(entry.wParam)));
            }
        }
        return commands;
    }
    // The notification codes, without the paint passes' NM_CUSTOMDRAW.
    std::vector<int> NotifyCodes() const {
        std::vector<int> codes;
        for (const SLogged& entry : log) {
            if (entry.message == WM_NOTIFY && entry.code != NM_CUSTOMDRAW) codes.push_back(entry.code);
        }
        return codes;
    }
};

// Records every message; answers none of them unless `answer` does.
class CLoggingWindow : public CWindowImpl<CLoggingWindow>, public CMessageLog {
public:
    std::vector<std::string>* events = nullptr;  // a shared order log
    std::string name = "window";
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> answer;

    BEGIN_MSG_MAP(CLoggingWindow)
        MESSAGE_RANGE_HANDLER(0, 0xFFFF, OnAnyMessage)
    END_MSG_MAP()

    LRESULT OnAnyMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
        Add(message, wParam, lParam);
        if (events != nullptr) events->push_back(name + ":" + std::to_string(message));
        LRESULT result = 0;
        if (answer && answer(message, wParam, lParam, result)) return result;
        handled = FALSE;
        return 0;
    }
    void OnFinalMessage(HWND) override {
        if (events != nullptr) events->push_back(name + ":final");
    }

};

// The window system's violations reported while it lives are collected
// instead of failing the test.
class CFailureCapture {
public:
    int Count() const { return static_cast<int>(m_Expected.Count()); }
    std::string All() const {
        std::string all;
        for (const Platform::Violation& violation : m_Expected.Seen()) {
            all += "[" + violation.code + "] " + violation.text + "\n";
        }
        return all;
    }

private:
    Platform::ExpectViolations m_Expected{"win.*"};
};

// A dialog of the fixture's templates that logs what reaches it and ends
// on IDOK and IDCANCEL.
class CTestDialog : public CDialogImplBase, public CMessageLog {
public:
    explicit CTestDialog(int resourceId) : CDialogImplBase(resourceId) {}
    std::vector<std::string>* events = nullptr;
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> answer;
    bool endOnButtons = true;

    BEGIN_MSG_MAP(CTestDialog)
        MESSAGE_RANGE_HANDLER(0, 0xFFFF, OnAnyMessage)
    END_MSG_MAP()

    LRESULT OnAnyMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
        Add(message, wParam, lParam);
        if (events != nullptr) events->push_back("dialog:" + std::to_string(message));
        LRESULT result = 0;
        if (answer && answer(message, wParam, lParam, result)) return result;
        if (endOnButtons && message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            EndDialog(LOWORD(wParam));
            return 0;
        }
        handled = FALSE;
        return 0;
    }
};

}  // namespace WinTest
