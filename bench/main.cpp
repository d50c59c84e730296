// Times the real windows on a database of 200,000 products, each case beside its floor. scripts/bench runs it.

#include <algorithm>
#include <array>
#include <iostream>
#include <span>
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
        std::vector<std::string_view> only;
        std::vector<std::string_view> postings_of;
        for (std::string_view name : std::span(argv + 3, argv + argc)) {
            // "posting.check" runs the postings of that one module.
            if (name.starts_with("posting.")) {
                postings_of.push_back(name.substr(name.find('.') + 1));
                name = "posting";
            }
            if (std::ranges::count(cases, name, &decltype(cases)::value_type::first) == 0)
                throw std::runtime_error("no such case: " + std::string(name));
            only.push_back(name);
        }
        Bench bench(argv[1], argv[2]);
        bench.postings_of = postings_of;
        for (const auto& [name, run] : cases) {
            if (only.empty() || std::ranges::count(only, name) > 0) run(bench);
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "bench: " << error.what() << '\n';
        return 1;
    }
}
