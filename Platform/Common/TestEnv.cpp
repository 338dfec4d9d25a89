/*
 * Caches one process-wide answer: the environment is read at the first question unless
 * SetHeadlessTest came earlier.
 */
#include "Platform/Common/TestEnv.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Platform {
namespace {

// -1: not decided yet (read the environment on first use).
std::atomic<int> g_TestEnvHeadless{-1};

}  // namespace

bool IsHeadlessTest() {
    int value = g_TestEnvHeadless.load();
    if (value < 0) {
        const char* env = std::getenv("TW_TEST_UI");
        value = env != nullptr && std::strcmp(env, "1") == 0 ? 1 : 0;
        int expected = -1;
        // Replaces only -1, so a SetHeadlessTest that ran since the load wins, and the reload
        // below picks it up.
        g_TestEnvHeadless.compare_exchange_strong(expected, value);
        value = g_TestEnvHeadless.load();
    }
    return value == 1;
}

void SetHeadlessTest(bool headless) { g_TestEnvHeadless.store(headless ? 1 : 0); }

}  // namespace Platform
