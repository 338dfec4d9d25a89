#pragma once
// Whether entities of one type may ever attack entities of another, by
// their types alone: the attacker type's first fight behavior that holds
// its place or walks lists a category of the target type among its target
// categories.  The script's debug query and the editor ask it.

namespace EGL {

class CEntityProps;

// False for an attacker type without such a fight behavior.
bool IsPotentialTargetType(const CEntityProps& attacker, const CEntityProps& target);

}  // namespace EGL
