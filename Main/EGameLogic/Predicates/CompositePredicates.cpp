/*
 * Combines the verdicts of other predicates and also merges their statements about which entity
 * types and players can pass. A statement is an answer code plus names added to the caller's
 * output, which is extended and not cleared. Negation and disjunction gather their members' names
 * in locals first, so a partial result does not reach the caller.
 */
#include "EGameLogic/Predicates/CompositePredicates.h"

#include <algorithm>

namespace EGL {

// Without an inner predicate every entity is accepted.
bool CNegatePredicate::Test(CEntity* entity) const { return m_Inner == nullptr || !m_Inner->Test(entity); }

int32_t CNegatePredicate::GetEntityTypes(std::vector<uint32_t>& /*types*/) const {
    if (m_Inner == nullptr) return PredicateStatesNothing;
    // The inner names are thrown away: a list of types cannot express all types except these, so
    // the answer is at most any and the caller's list stays untouched.
    std::vector<uint32_t> inner;
    const int32_t answer = m_Inner->GetEntityTypes(inner);
    return answer == PredicateStatesOnly || answer == PredicateStatesAny ? PredicateStatesAny : PredicateStatesNothing;
}

int32_t CNegatePredicate::GetPlayerIDs(uint32_t& players) const {
    if (m_Inner == nullptr) return PredicateStatesNothing;
    uint32_t inner = 0;
    switch (m_Inner->GetPlayerIDs(inner)) {
        case PredicateStatesOnly:
            // If the inner predicate names players 1 and 2, inner is 0x6 and all of kAllPlayerBits
            // except those two bits is added.
            players |= kAllPlayerBits & ~inner;
            return PredicateStatesOnly;
        case PredicateStatesAny:
            return PredicateStatesOnly;
        default:
            return PredicateStatesNothing;
    }
}

// An empty disjunction accepts nothing. Members must not be null: Add filters them, while the
// constructor takes its list as given.
bool CEntityPredicateDisjunction::Test(CEntity* entity) const {
    return std::any_of(m_Members.begin(), m_Members.end(),
                       [entity](const IEntityPredicate* member) { return member->Test(entity); });
}

int32_t CEntityPredicateDisjunction::GetEntityTypes(std::vector<uint32_t>& types) const {
    std::vector<uint32_t> all;
    bool some = false;
    for (const IEntityPredicate* member : m_Members) {
        std::vector<uint32_t> named;
        const int32_t answer = member->GetEntityTypes(named);
        if (answer == PredicateStatesAny) return PredicateStatesAny;
        if (answer != PredicateStatesOnly) continue;
        some = true;
        // Members naming {5, 7} and {7, 9} yield 5, 7, 9. Duplicates are removed only within this
        // union, not against types the caller already had.
        for (uint32_t type : named) {
            if (std::find(all.begin(), all.end(), type) == all.end()) all.push_back(type);
        }
    }
    if (!some) return PredicateStatesNothing;
    types.insert(types.end(), all.begin(), all.end());
    return PredicateStatesOnly;
}

int32_t CEntityPredicateDisjunction::GetPlayerIDs(uint32_t& players) const {
    uint32_t all = 0;
    bool some = false;
    for (const IEntityPredicate* member : m_Members) {
        uint32_t named = 0;
        const int32_t answer = member->GetPlayerIDs(named);
        if (answer == PredicateStatesAny) return PredicateStatesAny;
        if (answer != PredicateStatesOnly) continue;
        some = true;
        all |= named;
    }
    if (!some) return PredicateStatesNothing;
    players |= all;
    return PredicateStatesOnly;
}

int32_t ConjunctionEntityTypes(const IEntityPredicate* const* members, uint32_t count, std::vector<uint32_t>& types) {
    int32_t answer = PredicateStatesNothing;
    for (uint32_t i = 0; i < count; ++i) {
        // Members write straight into the caller's list, so it is a concatenation that may hold
        // duplicates, not an intersection. If one member answers only and a later one any, the
        // result is any with the first one's types still listed.
        const int32_t memberAnswer = members[i]->GetEntityTypes(types);
        if (memberAnswer != PredicateStatesNothing) answer = memberAnswer;
    }
    return answer;
}

int32_t ConjunctionPlayerIDs(const IEntityPredicate* const* members, uint32_t count, uint32_t& players) {
    bool some = false;
    bool any = false;
    uint32_t intersection = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t named = 0;
        const int32_t answer = members[i]->GetPlayerIDs(named);
        if (answer == PredicateStatesOnly) {
            // The first naming member seeds the mask, since intersecting with the initial 0 would
            // always give 0. Masks 0x6 and 0xC leave 0x4, player 2.
            intersection = some ? intersection & named : named;
            some = true;
        } else if (answer == PredicateStatesAny) {
            any = true;
        }
    }
    // A member that allows any player does not narrow the set, so the named players take
    // precedence. An empty intersection still answers only, with no bit added.
    if (some) {
        players |= intersection;
        return PredicateStatesOnly;
    }
    return any ? PredicateStatesAny : PredicateStatesNothing;
}

}  // namespace EGL
