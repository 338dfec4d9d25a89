// The running logic over the sample data that the logic's own tests use,
// built into this test program as well.
#include "GGlue/SampleData/tests/SampleLogicWorld.cpp"  // NOLINT(bugprone-suspicious-include)
