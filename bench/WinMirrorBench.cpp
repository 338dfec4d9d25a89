// The windowed backend's cost over the headless one for the same model
// changes: window texts, a list filled with 1,000 items and a report list
// of 1,000 rows with sub-items, property-grid cells, and 10,000 posted
// messages taken through PeekMessage.  Each round runs both backends on the
// same work; "ratio" is the median of (windowed time / headless time).
// Needs an X server (scripts/run-bench.sh starts Xvfb for it).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"
#include "Platform/Win/Ui/Window.h"

namespace {

using namespace Platform::Win;

IBackend* WindowedBackend() {
    static IBackend* windowed = [] {
        if (!InitBackend(Backend::Wx)) {
            std::fprintf(stderr, "WinMirrorBench: the windowed backend does not start (no X server?)\n");
            std::exit(1);
        }
        return &GetBackend();
    }();
    return windowed;
}

// Runs `work` on a fresh shown frame under each backend, round after round.
void Compare(benchmark::State& state, const std::function<void(HWND frame)>& work) {
    IBackend* windowed = WindowedBackend();
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double seconds = rounds.Round([&](size_t side) {
            UseBackend(side == 0 ? windowed : &GetNullBackend());
            CWindow frame;
            frame.Create("TwWindow", nullptr, RECT{0, 0, 640, 480}, u"Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
            work(frame);
            frame.DestroyWindow();
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        });
        state.SetIterationTime(seconds);
    }
    UseBackend(windowed);
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: the headless backend");
}

HWND Child(HWND frame, const char* kind, DWORD style, int id) {
    return CWindow().Create(kind, frame, RECT{0, 0, 300, 200}, u"", WS_CHILD | WS_VISIBLE | style, 0, id);
}

void BM_WindowTexts(benchmark::State& state) {
    Compare(state, [](HWND frame) {
        const HWND edit = Child(frame, WC_EDIT, 0, 1);
        const HWND label = Child(frame, WC_STATIC, 0, 2);
        for (int i = 0; i < 1000; ++i) {
            const std::u16string text = u"text " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
            SetWindowText(edit, text);
            SetWindowText(label, text);
        }
    });
}
BENCHMARK(BM_WindowTexts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(5));

void BM_ListRows(benchmark::State& state) {
    Compare(state, [](HWND frame) {
        CListBox list(Child(frame, WC_LISTBOX, 0, 1));
        CListViewCtrl report(Child(frame, WC_LISTVIEW, LVS_REPORT, 2));
        for (int c = 0; c < 3; ++c) report.InsertColumn(c, u"Column", LVCFMT_LEFT, 80);
        for (int row = 0; row < 1000; ++row) {
            list.AddString(u"item");
            report.InsertItem(row, u"row");
            report.SetItemText(row, 1, u"sub one");
            report.SetItemText(row, 2, u"sub two");
        }
    });
}
BENCHMARK(BM_ListRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(5));

void BM_PropertyGridCells(benchmark::State& state) {
    Compare(state, [](HWND frame) {
        CPropertyGridCtrl grid(Child(frame, PROPERTYGRID_CLASS, 0, 1));
        for (int c = 0; c < 4; ++c) grid.InsertColumn(c, u"Value", 60);
        for (int row = 0; row < 100; ++row) {
            grid.InsertItem(row);
            for (int c = 0; c < 4; ++c) grid.SetCell(row, c, PGK_TEXT, u"cell");
        }
    });
}
BENCHMARK(BM_PropertyGridCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(5));

void BM_PostedMessages(benchmark::State& state) {
    Compare(state, [&state](HWND frame) {
        for (int i = 0; i < 10000; ++i) PostMessage(frame, WM_USER, static_cast<WPARAM>(i), 0);
        MSG msg;
        int taken = 0;
        // Only the posted ones: a shown frame's WM_PAINT stays until it is
        // painted, so an unfiltered loop that dispatches nothing never ends.
        while (PeekMessage(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE)) ++taken;
        if (taken != 10000) state.SkipWithError("not every posted message was taken");
        benchmark::DoNotOptimize(taken);
    });
}
BENCHMARK(BM_PostedMessages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(5));

}  // namespace
