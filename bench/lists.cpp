// A list and a report drawn from the query dialog's OK to the painted grid, beside a bare select that keeps its
// values.

#include <optional>
#include <stdexcept>

#include "bench.h"

namespace stockbook::bench {
namespace {

// Drawn, from the query dialog's OK to the painted grid, beside a bare select that keeps its values, in turn. The
// list must show at least `rows`, and as many as the bare select gives. Memory is what each side's peak adds to
// what the process held before it. The floor's connection lives from round to round, and SQLite's page cache with
// it; each round of the program has a new workstation, whose cache is first filled by the same select, as a
// workstation's is after a while. So neither side counts the cache, nor the program its workstation.
void query(Bench& bench, const std::string& name, std::string_view window, std::string_view grid,
           const std::string& where, int rows, double limit, double memory_limit) {
    // The page caches of the bench's own connections hold what setting up has written.
    if (!bench.on_postgres) {
        bench.desk.sql("pragma shrink_memory");
        bench.floor->prepare("pragma shrink_memory")({}, {});
    }
    std::string select;
    {
        test::Desk drawn(bench.widgets, bench.database);
        drawn.open(window);
        const Definition& definition = drawn.control(grid).definition();
        select = definition.select_text() + where + " order by " + definition.order_by;
        drawn.close_all();
    }
    const auto counted =
        static_cast<std::size_t>(std::stoi(bench.desk.sql("select count(*) from (" + select + ") as q").front()));
    if (std::cmp_less(counted, rows)) throw std::runtime_error(name + ": only " + std::to_string(counted) + " rows");
    Times program_memory;
    Times floor_memory;
    const auto program = [&] {
        test::Desk drawn(bench.widgets, bench.database);
        if (!bench.on_postgres) drawn.host().sqlca().select(select, {}, {});
        const double before = forget_peak_memory();
        drawn.open(window);
        Clock::time_point start;
        drawn.in_dialog = [&](Window& /*dialog*/) {
            drawn.click("cb_ok");
            start = Clock::now();
        };
        drawn.click("cb_query");
        bench.widgets.view_of(drawn.top());
        const double elapsed = milliseconds_since(start);
        program_memory.push_back(megabytes("VmHWM:") - before);
        expect_rows(static_cast<std::size_t>(drawn.control(grid).rowcount()), counted, name + ", rows shown");
        drawn.close_all();
        return elapsed;
    };
    const auto floor = [&] {
        const double before = forget_peak_memory();
        std::optional<Kept> kept;
        const double elapsed = timed([&] { kept = bench.floor->keep(select); });
        floor_memory.push_back(megabytes("VmHWM:") - before);
        expect_rows(kept->rows, counted, name + ", rows kept");
        return elapsed;
    };
    if (!bench.on_postgres) bench.floor->keep(select);
    const auto [program_times, floor_times] = in_turn(5, program, floor);
    report(name, program_times, floor_times, "floor", limit);
    if (memory_limit == 0) return;
    report_memory(name + ", memory", program_memory, floor_memory, memory_limit);
}

}  // namespace

void list(Bench& bench) {
    bench.make_many_receipts();
    query(bench, "list of 200,000 lines", "w_input_list", "dw_list", "", 200'000, 1.3, 2);
}

void stocktake_report(Bench& bench) {
    query(bench, "report on 200,000 rows", "w_check_print", "dw_1", " where Tbatch_stock.depot_id = '01'", products, 3,
          0);
}

}  // namespace stockbook::bench
