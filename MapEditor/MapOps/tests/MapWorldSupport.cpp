// The document's map-world fixture, shared with these tests.
#include "MapEditor/Document/tests/MapWorldTestSupport.cpp"
