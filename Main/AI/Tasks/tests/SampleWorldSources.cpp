// The sample-data test worlds (the logic's and the AI core's), built into this test program.
#include "AI/Core/tests/AICoreWorld.cpp"
#include "GGlue/SampleData/tests/SampleDataSupport.cpp"
#include "GGlue/SampleData/tests/SampleLogicWorld.cpp"
