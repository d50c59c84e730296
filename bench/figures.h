#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stockbook::bench {

// The figures of a stock row worked out by the decimal library itself, from texts to texts, as the floors need them.
// Nothing of the program is used, so that the floors stand on their own; the results must still agree with the
// program's to the last digit. Texts are plain digits with a sign and a point, and come back without trailing zeros.
namespace figures {

// Nothing where the text is no number, or where the sum would have to be rounded.
std::optional<std::string> sum(std::string_view a, std::string_view b);
std::optional<std::string> difference(std::string_view a, std::string_view b);
// The cost of `qty` at `cost` with `in_qty` at `in_cost` weighed in, rounded to `decimals` places, halves away from
// zero; 0 where nothing is left.
std::optional<std::string> weighed_cost(std::string_view qty, std::string_view cost, std::string_view in_qty,
                                        std::string_view in_cost, int decimals);
std::optional<std::string> plain(std::string_view a);
std::optional<bool> same(std::string_view a, std::string_view b);
std::optional<bool> negative(std::string_view a);

}  // namespace figures
}  // namespace stockbook::bench
