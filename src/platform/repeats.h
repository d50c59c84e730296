#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace stockbook {

// A hash of a text, quick for the short texts of codes and batch numbers: it reads the text in words of eight bytes
// (or four), the last of which may overlap the one before, and mixes the high bits into the low ones, which are those
// that a table looks at first.
inline std::size_t text_hash(std::string_view text) {
    constexpr std::uint64_t multiplier = 0x9e3779b97f4a7c15;
    const std::size_t size = text.size();
    const auto word = [&text]<class Word>(Word /*width*/, std::size_t at) {
        Word part = 0;
        std::memcpy(&part, text.data() + at, sizeof part);
        return std::uint64_t{part};
    };
    std::uint64_t hash = size * multiplier;
    const auto mix = [&hash](std::uint64_t part) { hash = (hash ^ part) * multiplier; };
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) mix(word(std::uint64_t{}, at));
        mix(word(std::uint64_t{}, size - 8));
    } else if (size >= 4) {
        mix(word(std::uint32_t{}, 0) | word(std::uint32_t{}, size - 4) << 32);
    } else {
        std::uint64_t rest = 0;
        for (std::size_t at = 0; at < size; ++at) rest = rest << 8 | static_cast<unsigned char>(text[at]);
        mix(rest);
    }
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// The places of distinct items, each found by its hash, while the items stay where they are: a table of eight bytes
// an item, which stays in the processor's cache far longer than a map of copies of the items would.
class PlaceTable {
public:
    void reserve(std::size_t items);
    void clear();
    // The place of the first item taken that equals the one at `place`, or `place` itself, taken now, and whether it
    // was taken now. Equal items share their hash, so `same_as(held)` compares the item with a taken one of its hash.
    template <class SameAs>
    std::pair<std::size_t, bool> try_emplace(std::size_t hash, std::size_t place, const SameAs& same_as) {
        if ((taken_ + 1) * 2 > slots_.size()) reserve(taken_ + 1);
        const auto short_hash = static_cast<std::uint32_t>(hash);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = short_hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.place == 0) {
                slot = {short_hash, static_cast<std::uint32_t>(place + 1)};
                ++taken_;
                return {place, true};
            }
            if (slot.hash == short_hash && same_as(std::size_t{slot.place - 1})) return {slot.place - 1, false};
        }
    }

private:
    // A place counts from 1, and 0 is a free slot.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t place = 0;
    };
    std::vector<Slot> slots_;
    std::size_t taken_ = 0;
};

// Of each of `places` items, the place of the first item equal to it: its own, unless an earlier item is equal. Each
// hashed place comes with its item's hash, in the order of the places, and a place without one is its own first.
template <class Same>
std::vector<std::size_t> first_places(const std::vector<std::pair<std::size_t, std::size_t>>& hashed,
                                      std::size_t places, const Same& same) {
    std::vector<std::size_t> first(places);
    for (std::size_t place = 0; place < places; ++place) first[place] = place;
    PlaceTable table;
    table.reserve(hashed.size());
    for (const auto& item : hashed) {
        const std::size_t place = item.second;
        first[place] = table.try_emplace(item.first, place, [&](std::size_t held) { return same(held, place); }).first;
    }
    return first;
}

}  // namespace stockbook
