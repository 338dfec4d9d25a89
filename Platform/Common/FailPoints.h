#pragma once
// Named fail points: each step of a stand-in that can fail on a real system
// asks Hit("<name>") and fails when it answers true, so tests reach failure
// paths without mocks.  An unarmed program pays one atomic load per check.
//
//   Platform::FailPoints::Arm("gfx.CreateTexture", 2);  // the next two creations fail
//
// Names are listed next to the code that checks them.

#include <string_view>

namespace Platform::FailPoints {

// Arms `name` for `count` hits (a negative count: until Disarm or Reset).
void Arm(std::string_view name, int count = 1);
void Disarm(std::string_view name);
// True (and one hit used up) when `name` is armed.
bool Hit(std::string_view name);
// Disarms every fail point.
void Reset();

// Arms a fail point for the life of the object.
class Scoped {
public:
    explicit Scoped(std::string_view name, int count = 1);
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    char m_Name[128];
};

}  // namespace Platform::FailPoints
