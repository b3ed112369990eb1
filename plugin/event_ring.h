// A first-in first-out queue with a fixed capacity, for the event queues that
// one audio thread both fills and empties (output and releases). A full ring
// drops what it is offered. Owned by its instance.
#pragma once

#include <cstdint>

namespace brinmesh {

template <typename Entry, uint32_t Capacity>
class EventRing {
public:
    bool push(const Entry& event) {
        if (size == Capacity) return false;
        entries[(first + size) % Capacity] = event;
        ++size;
        return true;
    }
    bool pop(Entry& event) {
        if (size == 0) return false;
        event = entries[first];
        first = (first + 1) % Capacity;
        --size;
        return true;
    }
    const Entry& operator[](uint32_t index) const { return entries[(first + index) % Capacity]; }
    uint32_t count() const { return size; }
    bool empty() const { return size == 0; }
    void clear() {
        first = 0;
        size = 0;
    }

private:
    uint32_t first = 0;
    uint32_t size = 0;
    Entry entries[Capacity]{};
};

}  // namespace brinmesh
