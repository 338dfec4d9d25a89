// The sample-data test world of the logic, built into this test program.
#include "GGlue/SampleData/tests/SampleDataSupport.cpp"
#include "GGlue/SampleData/tests/SampleLogicWorld.cpp"
