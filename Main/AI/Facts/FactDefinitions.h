#pragma once
// The fact definitions: one record per fact code (which collection gets it,
// the kind through which the class factory makes it, whether the map script
// may set it), in one process-wide table that the AI core fills when it is
// made and frees when it goes.

#include <cstdint>
#include <vector>

namespace EAI::FS {

class CFactCollection;

struct SFactDefinition {
    uint32_t Code;
    uint32_t Group;    // 0 the core, 1 every AI player, 2 active players, 3 decision factors
    uint32_t ClassID;  // the fact kind
    bool ScriptSettable;
    // The age after which the kind's facts of this code expire
    // (kFactNeverExpires: never).
    int32_t MaxValueAge;
};

// Fills the table with every defined code (nothing when it is filled).
void BuildFactDefinitions();
void FreeFactDefinitions();
// Adds a definition; one whose code is in the table already is ignored.
void AddFactDefinition(const SFactDefinition& definition);
const std::vector<SFactDefinition>& GetFactDefinitions();
// Null for a code that is not defined.
const SFactDefinition* FindFactDefinition(uint32_t code);

// Makes the facts of the group that the collection lacks, in table order;
// a definition whose kind the class factory cannot make gives no fact.
void AddDefinedFacts(CFactCollection& collection, uint32_t group);

}  // namespace EAI::FS
