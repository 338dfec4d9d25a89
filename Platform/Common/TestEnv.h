#pragma once
// Whether the program runs as a headless test: modal loops, message boxes,
// waits and device retries must then return at once.  True when the
// environment variable TW_TEST_UI is "1" or a test main called
// SetHeadlessTest(true).

namespace Platform {

bool IsHeadlessTest();
void SetHeadlessTest(bool headless);

}  // namespace Platform
