// The running logic with the AI core as its listener, built into this test
// program as well.
#include "AI/Core/tests/AICoreWorld.cpp"  // NOLINT(bugprone-suspicious-include)
