#pragma once
// The editor's data of each entity type: the optional block "MapEditor" of
// the type's file (its place in the placer's tree, whether it is listed,
// its climate, whether its scale may be edited and whether the template
// painter leaves it alone), collected while the type files are read into a
// table indexed by type number.  The table is made at start-up before the
// type data is loaded and lives until shutdown; it is read-only between.

#include <cstdint>

#include "TwLib/Strings/WStr.h"

namespace Tw {
class ISerializer;
}

class CEntityTypeEditorData {
public:
    uint32_t Type = 0;
    // A climate of the climate-zone IDs; "Generic" stands for every one.
    uint32_t Clime = 0;
    // A group of the territory-kind IDs, read and kept.
    uint32_t Territory = 0;
    // Listed in the tools' type lists; its entities can be selected.
    bool ShowInTree = true;
    bool Scalable = false;
    // The template painter leaves entities of the type in place.
    bool TemplateResistant = false;
    // The type's name (not stored).
    Tw::CWStr Name;
    Tw::CWStr TreePosition;

    // The defaults of a type, named as the entity-type IDs name it.
    static CEntityTypeEditorData DefaultsOf(uint32_t type);
    // The block's members: TreePosition, ShowInTree, Clime (a known
    // climate), Territory (new kinds are registered), Scalable,
    // TemplateResistant; each may be missing.
    void SerializeMembers(Tw::ISerializer* serializer);
};

// Makes the empty table and has the entity type files' "MapEditor" blocks
// read into it from now on.
void CreateEntityTypeEditorData();
// Reads the type's block (a missing block leaves the defaults) into the
// table, which grows to the type when it is shorter; a writing serializer
// gets the type's record written instead.  Nothing without a table.
void ReadEntityTypeEditorData(uint32_t type, Tw::ISerializer* serializer);
// The type's record; for a type beyond the table (or without one) a shared
// record with the defaults of type 0.
const CEntityTypeEditorData& GetEntityTypeEditorData(uint32_t type);
// Frees the table and stops the reading.
void DeleteEntityTypeEditorData();
