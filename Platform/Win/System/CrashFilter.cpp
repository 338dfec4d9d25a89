/*
 * Bridges a filter of the window system's type to the foundation library's crash hook. One atomic
 * slot holds the current filter, and a fixed adapter repacks the crash details for it.
 */
#include "Platform/Win/System/CrashFilter.h"

#include <atomic>

#include "TwLib/Log/CrashHandler.h"

namespace Platform::Win {
namespace {

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_UnhandledFilter{nullptr};

int CallUnhandledFilter(const Tw::SCrashFilterInfo& info) {
    // Loaded once into a local, so an exchange by another thread cannot turn it null between the
    // test and the call.
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = g_UnhandledFilter.load();
    if (filter == nullptr) return 0;
    EXCEPTION_RECORD record;
    record.ExceptionCode = info.exceptionCode;
    record.ExceptionAddress = reinterpret_cast<void*>(info.programCounter);
    record.Signal = info.signalNumber;
    EXCEPTION_POINTERS pointers;
    pointers.ExceptionRecord = &record;
    return filter(&pointers);
}

}  // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = g_UnhandledFilter.exchange(filter);
    // With no filter left, the adapter is unhooked as well.
    Tw::SetCrashFilter(filter != nullptr ? CallUnhandledFilter : nullptr);
    return previous;
}

}  // namespace Platform::Win
