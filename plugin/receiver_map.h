// The Receive members of one port, kept sorted by slot in a fixed array of 64
// so that walking them in ascending slot order needs no sorting and no
// allocation. Owned by the port bus and changed only under its guard.
#pragma once

#include <algorithm>
#include <cstdint>

namespace brinmesh {

template <typename Reference>
class ReceiverMap {
public:
    static constexpr int32_t kCapacity = 64;

    struct Entry {
        int32_t slot;
        Reference reference;
    };

    // Refused, changing nothing, when the map is full.
    bool insert(int32_t slot, Reference reference) {
        if (size == kCapacity) return false;
        Entry* position = firstAbove(slot);
        std::move_backward(position, entries + size, entries + size + 1);
        *position = Entry{slot, reference};
        ++size;
        return true;
    }

    // Changes nothing when the slot is not in the map.
    bool remove(int32_t slot) {
        Entry* above = firstAbove(slot);
        if (above == entries || (above - 1)->slot != slot) return false;
        std::move(above, entries + size, above - 1);
        --size;
        return true;
    }

    int32_t count() const { return size; }
    const Entry* begin() const { return entries; }
    const Entry* end() const { return entries + size; }

private:
    Entry* firstAbove(int32_t slot) {
        return std::upper_bound(entries, entries + size, slot,
                                [](int32_t wanted, const Entry& entry) { return wanted < entry.slot; });
    }

    int32_t size = 0;
    Entry entries[kCapacity]{};
};

}  // namespace brinmesh
