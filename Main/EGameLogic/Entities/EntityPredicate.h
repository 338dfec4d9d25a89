#pragma once
// EGL::IEntityPredicate: a filter over entities.  Besides the test, a
// predicate may state in advance which entity types and which players it
// can accept, so that a search may visit only those types' or players'
// lists.  The predicate classes are in EGameLogic/Predicates.

#include <cstdint>
#include <vector>

namespace EGL {

class CEntity;

// The answers of the two statements.
enum EPredicateStatement : int32_t {
    PredicateStatesNothing = 0,  // nothing appended or set
    PredicateStatesOnly = 1,     // accepts only the types appended / players set
    PredicateStatesAny = 2,      // any type / player may pass
};

// The players 0..8 as bits (bit p for player p).
constexpr uint32_t kAllPlayerBits = 0x1FFu;

class IEntityPredicate {
public:
    virtual ~IEntityPredicate() = default;
    virtual bool Test(CEntity* entity) const = 0;
    // Appends the types the predicate can accept (see EPredicateStatement).
    virtual int32_t GetEntityTypes(std::vector<uint32_t>& /*types*/) const { return PredicateStatesNothing; }
    // Sets the bits of the players the predicate can accept.
    virtual int32_t GetPlayerIDs(uint32_t& /*players*/) const { return PredicateStatesNothing; }
};

}  // namespace EGL
