// Times the real windows on a database of 100,000 products, each case beside its floor. scripts/bench runs it.

#include <algorithm>
#include <array>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "bench.h"

namespace {

using namespace stockbook::bench;

constexpr std::array<std::pair<std::string_view, void (*)(Bench&)>, 8> cases{{
    {"posting", postings},
    {"import", imports},
    {"save", saves},
    {"neighbour", neighbour},
    {"frames", frames},
    {"among", audit_among_many},
    {"list", list},
    {"report", stocktake_report},
}};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: bench EMPTY-DATABASE WORKBOOK-FOLDER [CASE...]\n";
        return 2;
    }
    try {
        const std::vector<std::string_view> only(argv + 3, argv + argc);
        for (const std::string_view name : only) {
            if (std::ranges::count(cases, name, &decltype(cases)::value_type::first) == 0)
                throw std::runtime_error("no such case: " + std::string(name));
        }
        Bench bench(argv[1], argv[2]);
        for (const auto& [name, run] : cases) {
            if (only.empty() || std::ranges::count(only, name) > 0) run(bench);
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench: " << error.what() << '\n';
        return 1;
    }
}
