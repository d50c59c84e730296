#include "platform/repeats.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

namespace stockbook {

// At most half the slots are taken, so that a search seldom passes more than one or two.
void PlaceTable::reserve(std::size_t items) {
    assert(items < std::numeric_limits<std::uint32_t>::max() / 2 && "a place fits the slot");
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, items * 2));
    if (size <= slots_.size()) return;
    std::vector<Slot> slots(size);
    for (const Slot& slot : slots_) {
        if (slot.place == 0) continue;
        std::size_t at = slot.hash & (size - 1);
        while (slots[at].place != 0) at = (at + 1) & (size - 1);
        slots[at] = slot;
    }
    slots_ = std::move(slots);
}

void PlaceTable::clear() {
    std::ranges::fill(slots_, Slot{});
    taken_ = 0;
}

}  // namespace stockbook
