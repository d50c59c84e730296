#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace stockbook {

// Of each of `places` items, the place of the first item equal to it: its own, unless an earlier item is equal. Each
// hashed place comes with its item's hash, and a place without one is its own first. Equal items share their hash,
// so `same(a, b)` compares only items of one hash, which sorting sets side by side; no item is copied or kept in a map.
template <class Same>
std::vector<std::size_t> first_places(std::vector<std::pair<std::size_t, std::size_t>> hashed, std::size_t places,
                                      const Same& same) {
    std::ranges::sort(hashed);
    std::vector<std::size_t> first(places);
    for (std::size_t place = 0; place < places; ++place) first[place] = place;
    for (auto same_hash = hashed.begin(); same_hash != hashed.end();) {
        const auto end =
            std::find_if(same_hash, hashed.end(), [&](const auto& each) { return each.first != same_hash->first; });
        for (auto each = same_hash; each != end; ++each) {
            const auto repeated =
                std::find_if(same_hash, each, [&](const auto& earlier) { return same(earlier.second, each->second); });
            if (repeated != each) first[each->second] = first[repeated->second];
        }
        same_hash = end;
    }
    return first;
}

}  // namespace stockbook
