#pragma once
#include <cstdint>

// The editor's file version (major, minor, build, revision).
constexpr uint16_t kEditorVersion[4] = {1, 0, 0, 0};
