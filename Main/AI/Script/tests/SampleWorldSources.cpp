// The AI core's test world over the sample data, built into this test program.
#include "AI/Core/tests/AICoreWorld.cpp"
