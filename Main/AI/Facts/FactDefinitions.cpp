/*
 * Expands a compact list of rows into one shared table of definitions and makes facts from it.
 * BuildFactDefinitions splits each row into its codes and hands them to AddFactDefinition, which
 * keeps the first definition of a code. AddDefinedFacts then walks the table for one group, so it
 * adds nothing until the table has been filled. The order of the rows decides the order in which
 * facts are made.
 */
#include "AI/Facts/FactDefinitions.h"

#include "AI/Facts/Fact.h"
#include "TwLib/Core/ClassFactory.h"

namespace EAI::FS {

namespace {

std::vector<SFactDefinition>& Table() {
    static std::vector<SFactDefinition> table;
    return table;
}

// The fact kinds of the table.
constexpr uint32_t kAiPlayer = 0x5A202C85;
// These identifiers must match the kClassId of the fact classes, because AddDefinedFacts hands
// them to the class factory; kResource, for instance, equals CFactResource::kClassId.
constexpr uint32_t kResource = 0x4E025605;
constexpr uint32_t kGood = 0x8F6A79E5;
constexpr uint32_t kBehavior = 0x9F97DD85;
constexpr uint32_t kInt = 0xD1378135;
constexpr uint32_t kFloat = 0x6DD3F905;
constexpr uint32_t kDecisionFactor = 0xBBB510B5;
constexpr uint32_t kBurningBuildings = 0x6C830095;
constexpr uint32_t kDamagedSpecialStructures = 0xCB0024A5;
constexpr uint32_t kOwnUnitClusters = 0xDD511505;
constexpr uint32_t kBuildOrders = 0x16555B85;
constexpr uint32_t kClaimableTerritories = 0x65751D85;
constexpr uint32_t kOminousArmies = 0x4ACB2C35;

constexpr int32_t kNever = kFactNeverExpires;

struct SRow {
    const char* Codes;  // codes of four characters, separated by blanks
    uint32_t ClassID;
    uint32_t Group;
    bool Script;
    int32_t MaxValueAge;
};

const SRow kRows[] = {
    {"AIPL", kAiPlayer, 1, false, kNever},
    {"RSWD RSST RSIR RSGR RSMI RSRF RSCA RSHB RSHC RSWL RSGD", kResource, 1, false, 1},
    {"GOSW GOBW GOSP GOST GOIR", kGood, 2, false, 1},
    {"BHTA", kBehavior, 2, false, 24},
    {"BPMX", kInt, 1, true, kNever},
    {"BARB", kInt, 1, true, kNever},
    {"FTIA", kFloat, 2, true, kNever},
    {"FEAR", kFloat, 2, true, kNever},
    {"FMDB FMDS", kInt, 2, true, kNever},
    {"FMSM FMBM FMCA FMRA FMST FMBA FMTR FMAC", kInt, 2, true, kNever},
    {"FISM FIBM FICA FIRA FIST FIBA FITR FIAC", kInt, 2, true, kNever},
    {"PRPT", kInt, 2, true, kNever},
    {"BRNB", kBurningBuildings, 2, false, kNever},
    {"DMSS", kDamagedSpecialStructures, 2, false, kNever},
    {"FDEF", kInt, 2, false, kNever},
    {"FDWS", kInt, 2, false, kNever},
    {"FDGA", kInt, 2, false, kNever},
    {"FCOP", kInt, 1, true, kNever},
    {"FMOP", kInt, 1, true, kNever},
    {"FDAS FDAB", kInt, 1, true, kNever},
    {"FLUC", kOwnUnitClusters, 1, false, 12},
    {"DEBL DEWL DEWG", kBuildOrders, 2, false, kNever},
    {"CTER", kClaimableTerritories, 2, false, 240},
    {"OARM", kOminousArmies, 2, false, 12},
    {"BLDP", kBuildOrders, 2, false, kNever},
    {"DFTL", kDecisionFactor, 3, false, kNever},
    {"DFMI", kDecisionFactor, 3, false, kNever},
};

}  // namespace

void AddFactDefinition(const SFactDefinition& definition) {
    if (FindFactDefinition(definition.Code) == nullptr) Table().push_back(definition);
}

void BuildFactDefinitions() {
    // A table with even one entry counts as filled, so extra definitions have to be added after
    // this call, not before it.
    if (!Table().empty()) return;
    for (const SRow& row : kRows) {
        for (const char* code = row.Codes; code[0] != '\0';) {
            AddFactDefinition({MakeFactCode(code[0], code[1], code[2], code[3]), row.Group, row.ClassID, row.Script,
                               row.MaxValueAge});
            // Codes must be exactly four characters long: in "FMDB FMDS" the position goes from 0
            // to 4, past the blank to 5, and then to the end at 9.
            code += 4;
            if (code[0] == ' ') ++code;
        }
    }
}

void FreeFactDefinitions() {
    Table().clear();
    Table().shrink_to_fit();
}

const std::vector<SFactDefinition>& GetFactDefinitions() { return Table(); }

// The result points into the table's vector, so adding or freeing definitions can leave it
// dangling.
const SFactDefinition* FindFactDefinition(uint32_t code) {
    for (const SFactDefinition& definition : Table()) {
        if (definition.Code == code) return &definition;
    }
    return nullptr;
}

void AddDefinedFacts(CFactCollection& collection, uint32_t group) {
    for (const SFactDefinition& definition : Table()) {
        // Skipping codes already held lets this call complete a partly filled collection without
        // replacing its facts and losing their values.
        if (definition.Group != group || collection.Contains(definition.Code)) continue;
        Tw::IObject* object = Tw::GetClassFactory()->CreateObject(definition.ClassID);
        auto* fact = dynamic_cast<CFact*>(object);
        if (fact == nullptr) {
            delete object;
            continue;
        }
        // The code must be set before Insert, which files the fact under FactID. The definition's
        // age is not copied here: a GOSW fact gets 24 from its constructor and then 1 from
        // OnDefined.
        fact->FactID = definition.Code;
        fact->OnDefined(definition.Code);
        collection.Insert(fact);
    }
}

}  // namespace EAI::FS
