#pragma once
// Lists of named IDs: static records that name an entry of an ID manager and
// hold its number once the list is resolved against the manager.

#include <cstdint>

namespace Tw {

class CIDManager;
struct SNamedIDList;

struct SNamedID {
    uint32_t number;  // 0 until resolved
    const char* name;
    SNamedIDList* list;
    SNamedID* previous;
    SNamedID* next;
};

struct SNamedIDList {
    SNamedID* first = nullptr;
};

enum EResolveNamedIDFlags : uint32_t {
    ResolveNamedIDRegister = 0x2,  // register missing names instead of looking them up
};

// The longest list any walk follows.
constexpr uint32_t kMaxNamedIDWalk = 16777216;

// Number 0, pushed at the front of the list.
void InitStaticNamedID(SNamedIDList* list, SNamedID* record, const char* name);
// Every record's number becomes 0, then (with a manager) RegisterID or
// GetIDByName of its name.
void ResolveNamedIDs(SNamedIDList* list, CIDManager* manager, uint32_t flags);
void UnlinkAll(SNamedIDList* list);

}  // namespace Tw
