#include "measure.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace stockbook::bench {
namespace {

void print_ratio(const std::string& name, double figure, const char* unit, const char* base_name, double base,
                 double ratio, const Times& ratios, double limit) {
    std::printf("%-46s %9.2f %s  %-10s %9.2f %s  %5.2f x", name.c_str(), figure, unit, base_name, base, unit, ratio);
    if (!ratios.empty()) {
        std::printf("  (%4.2f-%4.2f, %2zu rounds)", std::ranges::min(ratios), std::ranges::max(ratios), ratios.size());
    }
    if (limit > 0) std::printf("  at most %.2f%s", limit, ratio <= limit ? "" : "  MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

// The ratios of the rounds that took the same turn.
Times ratios_in_turn(const Times& figure, const Times& base) {
    Times ratios;
    for (std::size_t round = 0; round < std::min(figure.size(), base.size()); ++round) {
        ratios.push_back(figure[round] / base[round]);
    }
    return ratios;
}

}  // namespace

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double timed(const std::function<void()>& action) {
    const auto start = Clock::now();
    action();
    return milliseconds_since(start);
}

double median(Times times) {
    std::ranges::sort(times);
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

Times repeated(int runs, const std::function<double()>& measure) {
    Times times(static_cast<std::size_t>(runs));
    std::ranges::generate(times, measure);
    return times;
}

void report(const std::string& name, const Times& figure, const Times& base, const char* base_name, double limit) {
    const Times ratios = ratios_in_turn(figure, base);
    print_ratio(name, median(figure), "ms", base_name, median(base), median(ratios), ratios, limit);
}

void report_apart(const std::string& name, const Times& figure, const Times& base, const char* base_name,
                  double limit) {
    Times ratios;
    for (const double each : figure) ratios.push_back(each / median(base));
    print_ratio(name, median(figure), "ms", base_name, median(base), median(figure) / median(base), ratios, limit);
}

void report_growth(const std::string& name, const Times& larger, const Times& smaller, const Times& floor_larger,
                   const Times& floor_smaller, double limit) {
    const double smaller_ratio = median(ratios_in_turn(smaller, floor_smaller));
    Times ratios;
    for (const double each : ratios_in_turn(larger, floor_larger)) ratios.push_back(each / smaller_ratio);
    print_ratio(name, median(larger) / median(smaller), "x ", "floor's", median(floor_larger) / median(floor_smaller),
                median(ratios), ratios, limit);
}

void report_memory(const std::string& name, const Times& figure, const Times& base, double limit) {
    print_ratio(name, median(figure), "MB", "floor", median(base), median(figure) / median(base), {}, limit);
}

double megabytes(std::string_view figure) {
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
        if (double kilobytes = 0; word == figure && status >> kilobytes) return kilobytes * 1024 / 1e6;
    }
    throw std::runtime_error("cannot read the memory");
}

double forget_peak_memory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << 5;
    return megabytes("VmRSS:");
}

void expect_rows(std::size_t rows, std::size_t expected, const std::string& what) {
    if (rows != expected) {
        throw std::runtime_error(what + ": " + std::to_string(rows) + " rows, not " + std::to_string(expected));
    }
}

}  // namespace stockbook::bench
