#pragma once
// Tw::Downcast<To>(from): dynamic_cast<To*>(from), answered without walking
// the class hierarchy when the object is exactly a To, which is what most
// casts in hot code meet (the behaviour's own props, the task's own
// argument class, a part of the logic).

#include <type_traits>
#include <typeinfo>

namespace Tw {

template <class To, class From>
To* Downcast(From* from) {
    static_assert(std::is_polymorphic_v<std::remove_cv_t<From>>, "Downcast needs a polymorphic class");
    if (from != nullptr && typeid(*from) == typeid(To)) return static_cast<To*>(from);
    return dynamic_cast<To*>(from);
}

}  // namespace Tw
