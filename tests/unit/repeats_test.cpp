// Items that share a hash without being equal stay apart, and each repeated item is led back to its first.

#include "platform/repeats.h"

#include <gtest/gtest.h>

#include <string>

namespace stockbook::test {
namespace {

// The first places of these texts, each hashed as `hash_of` has it.
template <class Hash>
std::vector<std::size_t> first_places_of(const std::vector<std::string>& texts, const Hash& hash_of) {
    std::vector<std::pair<std::size_t, std::size_t>> hashed;
    for (std::size_t place = 0; place < texts.size(); ++place) hashed.emplace_back(hash_of(texts[place]), place);
    return first_places(hashed, texts.size(), [&](std::size_t a, std::size_t b) { return texts[a] == texts[b]; });
}

TEST(Repeats, LeadEachItemBackToItsFirstWhateverTheHashes) {
    const std::vector<std::string> texts{"a", "b", "a", "c", "b", "a", "d"};
    const std::vector<std::size_t> expected{0, 1, 0, 3, 1, 0, 6};
    // A hash that tells every text apart, one that tells none apart, and one whose slots all collide in a small table.
    EXPECT_EQ(first_places_of(texts, std::hash<std::string>()), expected);
    EXPECT_EQ(first_places_of(texts, [](const std::string&) { return std::size_t{7}; }), expected);
    EXPECT_EQ(first_places_of(texts,
                              [](const std::string& text) {
                                  return static_cast<std::size_t>(static_cast<unsigned char>(text[0])) << 20;
                              }),
              expected);
}

TEST(Repeats, LeaveAPlaceWithoutAHashItsOwnFirst) {
    const std::vector<std::pair<std::size_t, std::size_t>> hashed{{5, 0}, {5, 2}};
    const auto first = first_places(hashed, 3, [](std::size_t /*a*/, std::size_t /*b*/) { return true; });
    EXPECT_EQ(first, (std::vector<std::size_t>{0, 1, 0}));
}

}  // namespace
}  // namespace stockbook::test
