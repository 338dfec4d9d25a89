/*
 * Keeps one borrowed pointer that the setter replaces and the getter returns, without owning it.
 */
#include "EDisplay/Services/Globals/DisplayGlobals.h"

namespace ED {
namespace {
SDisplayGlobals* g_DisplayGlobals = nullptr;
}  // namespace

SDisplayGlobals* GetDisplayGlobals() { return g_DisplayGlobals; }
void SetDisplayGlobals(SDisplayGlobals* globals) { g_DisplayGlobals = globals; }

}  // namespace ED
