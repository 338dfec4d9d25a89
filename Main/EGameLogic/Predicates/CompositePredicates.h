#pragma once
// Entity predicates made of others: negation, disjunction and a conjunction
// of at most N members.  They hold their members without owning them.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

// Accepts what the inner predicate rejects.  Types: any (2) when the inner
// one states types, else nothing; players: nothing when the inner one states
// nothing, the players it does not name when it names some, and no player
// when it allows any.
class CNegatePredicate : public IEntityPredicate {
public:
    explicit CNegatePredicate(const IEntityPredicate* inner) : m_Inner(inner) {}
    bool Test(CEntity* entity) const override;
    int32_t GetEntityTypes(std::vector<uint32_t>& types) const override;
    int32_t GetPlayerIDs(uint32_t& players) const override;

private:
    const IEntityPredicate* m_Inner;
};

// Accepts what any member accepts (in order, the first acceptance wins).
// Statements: any (2) when a member allows any; else the union of what the
// members name, 1 when one of them names some, else 0.
class CEntityPredicateDisjunction : public IEntityPredicate {
public:
    CEntityPredicateDisjunction() = default;
    explicit CEntityPredicateDisjunction(std::vector<const IEntityPredicate*> members)
        : m_Members(std::move(members)) {}
    void Add(const IEntityPredicate* member) {
        if (member != nullptr) m_Members.push_back(member);
    }
    bool Test(CEntity* entity) const override;
    int32_t GetEntityTypes(std::vector<uint32_t>& types) const override;
    int32_t GetPlayerIDs(uint32_t& players) const override;

private:
    std::vector<const IEntityPredicate*> m_Members;
};

// The conjunction's statements, for any number of members.
int32_t ConjunctionEntityTypes(const IEntityPredicate* const* members, uint32_t count, std::vector<uint32_t>& types);
int32_t ConjunctionPlayerIDs(const IEntityPredicate* const* members, uint32_t count, uint32_t& players);

// Accepts what every member accepts (stops at the first rejection); a
// conjunction holding N members ignores further ones.  Types: every member
// appends, the answer is the last member answer that is not 0; players: the
// intersection of the players named by the members that name some (1), else
// any (2) when a member allows any, else 0.
template <uint32_t N>
class TStaticEntityPredicateConjunction : public IEntityPredicate {
public:
    void Add(const IEntityPredicate* member) {
        if (member != nullptr && m_Count < N) m_Members[m_Count++] = member;
    }
    uint32_t GetCount() const { return m_Count; }
    bool Test(CEntity* entity) const override {
        for (uint32_t i = 0; i < m_Count; ++i) {
            if (!m_Members[i]->Test(entity)) return false;
        }
        return true;
    }
    int32_t GetEntityTypes(std::vector<uint32_t>& types) const override {
        return ConjunctionEntityTypes(m_Members, m_Count, types);
    }
    int32_t GetPlayerIDs(uint32_t& players) const override { return ConjunctionPlayerIDs(m_Members, m_Count, players); }

private:
    const IEntityPredicate* m_Members[N] = {};
    uint32_t m_Count = 0;
};

}  // namespace EGL
