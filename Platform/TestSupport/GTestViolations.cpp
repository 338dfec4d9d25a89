// Linked into test programs: a violation reported by a test backend fails
// the running GoogleTest test (unless the test declared it with
// Platform::ExpectViolations).

#include <gtest/gtest.h>

#include "Platform/Common/Violations.h"

namespace {

void GTestViolationsFail(const Platform::Violation& violation) {
    ADD_FAILURE() << "platform violation [" << violation.code << "]: " << violation.text;
}

[[maybe_unused]] const bool g_GTestViolationsInstalled = [] {
    Platform::SetViolationHandler(&GTestViolationsFail);
    return true;
}();

}  // namespace
