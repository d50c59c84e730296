#pragma once

#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

namespace stockbook {

// Of each of `places` items, the place of the first item equal to it: its own, unless an earlier item is equal. Each
// hashed place comes with its item's hash, in the order of the places, and a place without one is its own first. Equal
// items share their hash, so `same(a, b)` compares only items of one hash, found in a table of the first places by
// their hashes; no item is copied or kept in a map.
template <class Same>
std::vector<std::size_t> first_places(const std::vector<std::pair<std::size_t, std::size_t>>& hashed,
                                      std::size_t places, const Same& same) {
    std::vector<std::size_t> first(places);
    for (std::size_t place = 0; place < places; ++place) first[place] = place;
    // At most half full; a slot holds a first place and its hash, and 0 for a place where it is empty.
    const std::size_t slots = std::bit_ceil(2 * hashed.size() + 1);
    std::vector<std::pair<std::size_t, std::size_t>> table(slots);
    for (const auto& [hash, place] : hashed) {
        for (std::size_t slot = hash & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
            auto& [held_hash, held_place] = table[slot];
            if (held_place == 0) {
                table[slot] = {hash, place + 1};
                break;
            }
            if (held_hash == hash && same(held_place - 1, place)) {
                first[place] = held_place - 1;
                break;
            }
        }
    }
    return first;
}

}  // namespace stockbook
