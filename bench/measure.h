#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stockbook::bench {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start);
double timed(const std::function<void()>& action);

// The times of one side of a case, one a round.
using Times = std::vector<double>;

double median(Times times);

// For the cases whose two sides cannot take turns.
Times repeated(int runs, const std::function<double()>& measure);

// The measures take turns, round after round, so that a busy moment of the machine falls on both sides of a case. A
// case of two sizes takes every turn of one size before those of the other: a side leaves the tables as a turn of its
// size does, and what the next side meets then depends on it.
template <class... Measures>
auto in_turn(int rounds, const Measures&... measures) {
    std::array<Times, sizeof...(Measures)> times;
    for (int round = 0; round < rounds; ++round) {
        std::size_t each = 0;
        ((times[each++].push_back(measures())), ...);
    }
    return times;
}

// A figure against its base, whose rounds took turns: the ratio is the median of the ratios of single rounds, each of
// whose two sides met the same moment of the machine, and the spread is theirs. A limit of 0 is none.
void report(const std::string& name, const Times& figure, const Times& base, const char* base_name, double limit);

// A figure against a base that was measured apart: the ratio of their medians, with the spread of each round of the
// figure against the base's median.
void report_apart(const std::string& name, const Times& figure, const Times& base, const char* base_name, double limit);

// How a side grows from the rounds of one size to those of another, against how its floor grows: the median of the
// larger rounds' ratios to their floor against that of the smaller ones', which is the program's growth against the
// floor's. The spread is that of each larger round's ratio against the smaller ones' median.
void report_growth(const std::string& name, const Times& larger, const Times& smaller, const Times& floor_larger,
                   const Times& floor_smaller, double limit);

// What one side holds against the other's, as the ratio of their medians.
void report_memory(const std::string& name, const Times& figure, const Times& base, double limit);

// The process's peak or present memory in megabytes, as /proc names it.
double megabytes(std::string_view figure);
// Returns the memory that the process holds now, which is its peak from here on.
double forget_peak_memory();

void expect_rows(std::size_t rows, std::size_t expected, const std::string& what);

}  // namespace stockbook::bench
