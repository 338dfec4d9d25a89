#pragma once

#include <cstdint>

namespace EPath {

// A 1-based binary min-heap over ordered keys (64-bit by default) laid out
// in a search's own tables: keys and items side by side, and for every item
// the slot it sits in (kNotInHeap once it left), so an open node can be
// taken out wherever it is when a cheaper way to it turns up.
template <class Item, class Slot, Slot kNotInHeap, class Key = uint64_t>
struct TIndexedHeap {
    Key* Keys;
    Item* Items;
    Slot* SlotOf;
    uint32_t& Count;

    void Place(uint32_t slot, Key key, Item item) {
        Keys[slot] = key;
        Items[slot] = item;
        SlotOf[item] = static_cast<Slot>(slot);
    }

    void Up(uint32_t slot) {
        const Key key = Keys[slot];
        const Item item = Items[slot];
        while (slot > 1 && Keys[slot / 2] > key) {
            Place(slot, Keys[slot / 2], Items[slot / 2]);
            slot /= 2;
        }
        Place(slot, key, item);
    }

    void Down(uint32_t slot) {
        const Key key = Keys[slot];
        const Item item = Items[slot];
        for (;;) {
            uint32_t child = slot * 2;
            if (child > Count) break;
            if (child < Count && Keys[child + 1] < Keys[child]) ++child;
            if (Keys[child] >= key) break;
            Place(slot, Keys[child], Items[child]);
            slot = child;
        }
        Place(slot, key, item);
    }

    void Push(Key key, Item item) {
        ++Count;
        Place(Count, key, item);
        Up(Count);
    }

    void Remove(uint32_t slot) {
        const uint32_t last = Count--;
        SlotOf[Items[slot]] = kNotInHeap;
        if (slot == last) return;
        Place(slot, Keys[last], Items[last]);
        if (slot > 1 && Keys[slot] < Keys[slot / 2]) {
            Up(slot);
        } else {
            Down(slot);
        }
    }
};

}  // namespace EPath
