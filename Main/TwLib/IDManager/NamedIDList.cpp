/*
 * Links caller-owned records into an intrusive list and fills in their numbers from a manager, so
 * that code can hold a record instead of looking its name up again.
 */
#include "TwLib/IDManager/NamedIDList.h"

#include "TwLib/IDManager/IDManager.h"

namespace Tw {

// Only the pointer to the name is kept, so the text must outlive the record's use.
void InitStaticNamedID(SNamedIDList* list, SNamedID* record, const char* name) {
    record->number = 0;
    record->name = name;
    record->list = list;
    record->previous = nullptr;
    record->next = list->first;
    if (list->first != nullptr) list->first->previous = record;
    list->first = record;
}

void ResolveNamedIDs(SNamedIDList* list, CIDManager* manager, uint32_t flags) {
    if (list == nullptr) return;
    uint32_t walked = 0;
    // Clearing first means that if RegisterID throws midway, the records not yet reached hold 0,
    // not an old number.
    for (SNamedID* r = list->first; r != nullptr && walked < kMaxNamedIDWalk; r = r->next, ++walked) r->number = 0;
    if (manager == nullptr) return;
    walked = 0;
    for (SNamedID* r = list->first; r != nullptr && walked < kMaxNamedIDWalk; r = r->next, ++walked) {
        r->number = (flags & ResolveNamedIDRegister) != 0 ? manager->RegisterID(r->name) : manager->GetIDByName(r->name);
    }
}

void UnlinkAll(SNamedIDList* list) {
    if (list == nullptr) return;
    SNamedID* r = list->first;
    for (uint32_t walked = 0; r != nullptr && walked < kMaxNamedIDWalk; ++walked) {
        // Read before the links are cleared, or the walk would stop here.
        SNamedID* next = r->next;
        r->previous = r->next = nullptr;
        r->list = nullptr;
        r = next;
    }
    list->first = nullptr;
}

}  // namespace Tw
