// A receipt's lines imported from a workbook and saved, 20,000 and 60,000 of them, beside floors that read the same
// workbook and look its products up, and that store the same receipt.

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "bench.h"
#include "figures.h"
#include "platform/text.h"

namespace stockbook::bench {
namespace {

// A PostgreSQL array of these texts, which hold no quote or backslash.
std::string array_of(const std::vector<std::string_view>& texts) {
    // The opening brace is one character, so a comma goes in only from the second text on: P1 and
    // P2 give {"P1","P2"}, and no texts give {}.
    std::string array = "{";
    for (const std::string_view text : texts) {
        if (array.size() > 1) array.push_back(',');
        array.append(1, '"').append(text).append(1, '"');
    }
    return array + "}";
}

// A cell as COPY's text format reads it.
void append_copied(std::string& data, std::string_view cell) {
    for (const char each : cell) {
        switch (each) {
            // COPY reads a backslash as the start of an escape, and a bare tab or newline as the
            // end of a column or row, so each is written in its two-character form.
            case '\\': data.append("\\\\"); break;
            case '\t': data.append("\\t"); break;
            case '\n': data.append("\\n"); break;
            case '\r': data.append("\\r"); break;
            default: data.push_back(each);
        }
    }
}

// Times the import or the save by the program against a floor, as saving_ tells. When saving,
// by_program has to run before save_floor for the same number of lines, since it leaves in
// saved_books_ what the floor is compared with.
class Saving {
public:
    Saving(Bench& bench, bool saving) : bench_(bench), saving_(saving) {}

    void run() {
        const std::string name = saving_ ? "save" : "import";
        const auto turns = [&](int rounds, int lines) {
            return in_turn(
                rounds, [&] { return by_program(lines); },
                [&] { return saving_ ? save_floor(lines) : import_floor(lines); });
        };
        // The reports below name 20,000 and 60,000 in fixed text, so large and widest_workbook
        // have to stay in step with those labels.
        const auto [program, base] = turns(Bench::short_common_rounds, large);
        const auto [program_most, base_most] = turns(Bench::short_largest_rounds, widest_workbook);
        report(name + ", 20,000 lines", program, base, "floor", 1.2);
        report(name + ", 60,000 lines", program_most, base_most, "floor", 0);
        report_growth(name + ", growth to 60,000", program_most, program, base_most, base, 1.1);
    }

private:
    // Leaves no receipt behind, which saved_books counts on, as it looks up the one number in
    // Tinput. Tcounter is not emptied, so the floor's receipt numbers go on rising from round to
    // round.
    void start_afresh() {
        bench_.desk.close_all();
        bench_.desk.sql("delete from Tinput; delete from Tinput_product; delete from Toperlog");
        bench_.settle();
    }

    // Returns the time of the import, or of the save that follows it.
    double by_program(int lines) {
        test::Desk& desk = bench_.desk;
        start_afresh();
        desk.open("w_input_input");
        // Set before the click that imports it. Only the two clicks are timed: opening the window
        // and the checks stay outside the clock.
        desk.file = workbook(lines);
        const double importing = timed([&] { desk.click("cb_input"); });
        bench_.expect("导入完成！");
        if (desk.control("dw_detail").rowcount() != lines) throw std::runtime_error("the import has lost lines");
        if (!saving_) return importing;
        const double time = timed([&] { desk.click("cb_save"); });
        bench_.expect("保存成功!");
        const std::string stored = desk.sql("select count(*) from Tinput_product").front();
        if (stored != std::to_string(lines)) throw std::runtime_error("the save stored " + stored + " lines");
        saved_books_[lines] = saved_books();
        return time;
    }

    std::string workbook(int lines) const { return bench_.workbooks + "/" + std::to_string(lines) + ".xls"; }

    // The workbook's cells as the bare library reads them, and their products looked up.
    double import_floor(int lines) {
        // On SQLite the codes go 500 to a statement while that many remain, then one by one, so
        // two prepared statements serve every count: 20,000 codes take 40 runs, while 1,203 would
        // take 2 of 500 and 203 of one.
        constexpr std::size_t codes_at_once = 500;
        const std::string columns =
            "product_id, name, model, specs, productarea, unit, useflag, aboutprice, bprice, price, sprice, valid_day";
        Floor& floor = *bench_.floor;
        std::vector<std::string> places(codes_at_once, "?");
        const auto look_up = floor.prepare(
            bench_.on_postgres
                ? "select " + columns + " from Tproduct where product_id = any(cast($1 as text[]))"
                : "select " + columns + " from Tproduct where product_id in (" + joined(places, ", ") + ")");
        const auto look_up_one = floor.prepare("select " + columns + " from Tproduct where product_id = $1");
        // Both statements are prepared before the clock starts; the reading of the workbook, with
        // the start of its Python process, is inside it.
        return timed([&] {
            const std::vector<std::string> read = workbook_codes(lines);
            if (bench_.on_postgres) {
                const std::string products = array_of({read.begin(), read.end()});
                return expect_rows(look_up({products.c_str()}, {}), read.size(), "products found");
            }
            // On SQLite, many codes to a statement. These codes are all different.
            std::vector<const char*> arguments;
            for (std::size_t code = 0; code < read.size();) {
                const std::size_t count = read.size() - code >= codes_at_once ? codes_at_once : 1;
                arguments.clear();
                for (std::size_t each = code; each < code + count; ++each) arguments.push_back(read[each].c_str());
                expect_rows((count == 1 ? look_up_one : look_up)(arguments, {}), count, "products found");
                code += count;
            }
        });
    }

    // Reads every cell of the first sheet in a Python child process, skipping the heading row, and
    // gets each row back as a line with spaces between the cells. Only the first cell, the product
    // code, is kept. The script ends with os._exit, which does not flush Python's buffers, so it
    // flushes the output itself first.
    std::vector<std::string> workbook_codes(int lines) const {
        // The library loads two modules that no .xls file calls on, and which take longer to load than the rest:
        // as the program's reader does, each is loaded only when something reaches into it.
        const std::string command =
            "/usr/bin/python3 -I -c 'import sys\n"
            "class Later(type(sys)):\n"
            "    def __getattr__(self, name):\n"
            "        if sys.modules.get(self.__name__) is self:\n"
            "            del sys.modules[self.__name__]\n"
            "        return getattr(__import__(self.__name__), name)\n"
            "for name in (\"pprint\", \"zipfile\"):\n"
            "    sys.modules.setdefault(name, Later(name))\n"
            "import os, xlrd\n"
            "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
            "columns = [sheet.col_values(column, 1) for column in range(sheet.ncols)]\n"
            "sys.stdout.write(\"\".join(\" \".join(map(str, row)) + \"\\n\" for row in zip(*columns)))\n"
            "sys.stdout.flush()\n"
            "os._exit(0)' " +
            workbook(lines);
        // pclose runs when this goes out of scope and waits for the child to end, so that wait is
        // part of the floor's time.
        const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) throw std::runtime_error("cannot read the workbook");
        std::vector<std::string> codes;
        std::array<char, 256> line{};
        // fgets takes at most 255 characters, so a row with its newline has to fit in that: a
        // longer one would come in two pieces, count as two codes and fail the check after the
        // loop.
        while (std::fgets(line.data(), line.size(), pipe.get())) {
            // Cuts at the first space, so "P100001 M6 20mm" gives P100001; a code must hold no
            // space itself.
            codes.emplace_back(line.data(), std::strcspn(line.data(), " "));
        }
        if (std::ssize(codes) != lines) throw std::runtime_error("the workbook has " + std::to_string(codes.size()));
        return codes;
    }

    // The receipt that a save has stored and its entry in the log, but for its number, the moment of its making and
    // the lines' generated ids.
    std::string saved_books() {
        // Put after an id column, this turns the id into whether it matches the receipt's own
        // number, so two saves with different numbers still compare equal. The subquery needs
        // Tinput to hold a single row.
        const std::string number_is = " = (select input_id from Tinput)";
        return bench_.texts(
                   "select stat_flag, depot_id, depart_id, duty_person, oper_person, amt, revision from "
                   "Tinput") +
               bench_.texts("select input_id" + number_is +
                            ", serial_no, product_id, name, model, specs, productarea, unit, aboutprice, batchno, "
                            "product_no, product_date, qty, price, bprice from Tinput_product order by serial_no") +
               bench_.texts("select userid, module, action, ref_id" + number_is +
                            ", amt, remark from Toperlog order by id");
    }

    // The rules of a receipt's line that need no database: a quantity above zero, a price not below it, a date for a
    // batch of its own, and no pooled product twice.
    static void check_lines(const std::vector<std::array<std::string, 12>>& rows) {
        std::unordered_set<std::string_view> pooled_products;
        pooled_products.reserve(rows.size());
        for (const auto& [serial, product, name, model, specs, unit, aboutprice, batchno, qty, price, bprice, date] :
             rows) {
            // value_or(true) makes a figure that gives no answer count as a breach. Only lines
            // with aboutprice 0 put their product in the set, and insert reports false for one
            // already there. The rows of save_floor, 3 at 7.5 with a new product each, pass.
            if (figures::negative(qty).value_or(true) || figures::same(qty, "0").value_or(true) ||
                figures::negative(price).value_or(true) || (aboutprice == "1" && date.empty()) ||
                (aboutprice == "0" && !pooled_products.insert(product).second)) {
                throw std::runtime_error("a line against the rules: " + serial);
            }
        }
    }

    // The depot's flag, the lines' rules and their products in use, a number drawn as the program draws it, the
    // header, the lines, and the log, in one unit of work.
    double save_floor(int lines) {
        start_afresh();
        constexpr std::size_t columns = 12;
        std::vector<std::array<std::string, columns>> rows;
        for (int line = 1; line <= lines; ++line) {
            const std::string code = std::to_string(100'000 + line);
            rows.push_back({std::to_string(line), "P" + code, "不锈钢内六角螺丝" + code, "M6", "20mm", "个", "0",
                            std::to_string(line), "3", "7.5", "8", "2024-03-01"});
        }
        // The order here is that of the cells in each row, and check_lines and both ways of
        // writing the lines rely on it: the receipt's number goes in front, then the twelve cells
        // as they come.
        const std::string names =
            "serial_no, product_id, name, model, specs, unit, aboutprice, batchno, qty, price, bprice, product_date";
        // Each line is 3 at 7.5.
        const std::string amount = std::to_string(lines * 45 / 2) + (lines % 2 == 1 ? ".5" : "");
        Floor& floor = *bench_.floor;
        const bool server = bench_.on_postgres;
        const auto depot = floor.prepare("select coalesce(check_flag, '') from Tdepot where depot_id = '01'");
        // SQLite's plain begin takes no write lock until the first write; immediate takes it at
        // once, so a wait for another writer happens here and not midway.
        const auto begin = floor.prepare(server ? "begin" : "begin immediate");
        const auto draw_number = floor.prepare(
            "insert into Tcounter (scope, day, last_drawn) values ('document KI', '2024-03-01', 1) on conflict (scope, "
            "day) do update set last_drawn = Tcounter.last_drawn + 1 returning last_drawn");
        const auto number_taken = floor.prepare("select 1 from Tinput where input_id = $1");
        const auto write_header = floor.prepare(
            "insert into Tinput (input_id, stat_flag, depot_id, depart_id, duty_person, oper_person, inputdate, "
            "createdate, amt, revision) values ($1, '0', '01', 'D1', '管理员', '管理员', '2024-03-01 09:00:00', "
            "'2024-03-01 09:00:00', $2, 1)");
        const auto log = floor.prepare(
            "insert into Toperlog (userid, module, action, ref_id, amt, remark, logdate) values ('admin', 'input', "
            "'新增', $1, $2, '', '2024-03-01 09:00:00')");
        const auto commit = floor.prepare("commit");
        // As the program draws it: the next of the day, in four digits at least.
        const auto number = [&] {
            std::string drawn;
            draw_number({}, [&drawn](Floor::Row row) { drawn = row[0]; });
            // The min keeps the unsigned subtraction from going below zero: a drawn 7 gets three
            // zeros and gives KI202403010007, while 12345 gets none.
            std::string number = "KI20240301" + std::string(4 - std::min<std::size_t>(4, drawn.size()), '0') + drawn;
            expect_rows(number_taken({number.c_str()}, {}), 0, "receipts of that number");
            return number;
        };
        const auto depot_usable = [&] {
            if (single_value(depot) == "y") throw std::runtime_error("the depot is being counted");
        };
        const auto all = static_cast<std::size_t>(lines);
        double time = 0;
        if (!server) {
            // The products are read with one join over the lines once they are written, in the same unit of work.
            const auto in_use = floor.prepare(
                "select count(*) from Tinput_product l join Tproduct p on p.product_id = l.product_id where "
                "l.input_id = $1 and p.useflag is distinct from 'n'");
            // Many rows to a statement, which SQLite steps through once.
            constexpr std::size_t rows_at_once = 50;
            // Thirteen places to a row: the receipt's number and the twelve cells. Fifty rows make
            // 650 parameters.
            const auto insert_of = [&](std::size_t count) {
                std::vector<std::string> values;
                for (std::size_t each = 0; each < count; ++each)
                    values.emplace_back("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
                return floor.prepare("insert into Tinput_product (input_id, " + names + ") values " +
                                     joined(values, ", "));
            };
            const auto write_many = insert_of(rows_at_once);
            const auto write_line = insert_of(1);
            time = timed([&] {
                depot_usable();
                check_lines(rows);
                begin({}, {});
                // Drawn after begin, so the counter's step and the receipt are committed together.
                const std::string input_id = number();
                expect_rows(write_header({input_id.c_str(), amount.c_str()}, {}), 1, "headers written");
                std::vector<const char*> arguments;
                // Full groups of 50 first, then single rows: 20,000 lines are 400 statements, and
                // 120 would be 2 groups and 20 singles.
                for (std::size_t row = 0; row < rows.size();) {
                    const std::size_t count = rows.size() - row >= rows_at_once ? rows_at_once : 1;
                    arguments.clear();
                    for (std::size_t each = row; each < row + count; ++each) {
                        arguments.push_back(input_id.c_str());
                        for (const std::string& cell : rows[each]) arguments.push_back(cell.c_str());
                    }
                    expect_rows((count == 1 ? write_line : write_many)(arguments, {}), count, "lines written");
                    row += count;
                }
                // Counts lines, not products, so it equals the number of lines only when each
                // one's product exists and is not marked n; a null useflag passes.
                expect_rows(std::stoul(single_value(in_use, {input_id.c_str()})), all, "products in use");
                expect_rows(log({input_id.c_str(), amount.c_str()}, {}), 1, "entries in the log");
                commit({}, {});
            });
        } else {
            std::vector<std::string_view> codes;
            codes.reserve(rows.size());
            for (const auto& row : rows) codes.emplace_back(row[1]);
            // Unlike the SQLite join, this counts products, so it matches the line count only
            // because each line has a product of its own.
            const auto in_use = floor.prepare(
                "select count(*) from Tproduct where product_id = any(cast($1 as text[])) and useflag is distinct "
                "from 'n'");
            // The sequence is found once, not again for each id.
            const auto draw_ids = floor.prepare(
                "with s as materialized (select cast(pg_get_serial_sequence('tinput_product', 'line_id') as regclass) "
                "as sequence) select nextval(s.sequence) from s, generate_series(1, $1)");
            const std::string count = std::to_string(lines);
            time = timed([&] {
                depot_usable();
                check_lines(rows);
                const std::string products = array_of(codes);
                expect_rows(std::stoul(single_value(in_use, {products.c_str()})), all, "products in use");
                begin({}, {});
                const std::string input_id = number();
                expect_rows(write_header({input_id.c_str(), amount.c_str()}, {}), 1, "headers written");
                std::string data;
                std::size_t row = 0;
                // Called once for each id drawn, pairing ids with rows in order. Each pair becomes
                // one line of COPY input: id, receipt number, then the twelve cells, with tabs
                // between. rows.at throws if more ids come than there are lines, and the check
                // after the call catches fewer.
                draw_ids({count.c_str()}, [&](Floor::Row id) {
                    data.append(id[0]).append(1, '\t').append(input_id);
                    for (const std::string& cell : rows.at(row++)) {
                        data.push_back('\t');
                        append_copied(data, cell);
                    }
                    data.push_back('\n');
                });
                expect_rows(row, all, "ids drawn");
                expect_rows(floor.copy("copy Tinput_product (line_id, input_id, " + names + ") from stdin", data), all,
                            "lines written");
                expect_rows(log({input_id.c_str(), amount.c_str()}, {}), 1, "entries in the log");
                commit({}, {});
            });
        }
        // Compared after the clock has stopped. A difference means that the floor did other work
        // than the program, so its time would be no measure of the save; at() throws if no save of
        // this size came first.
        if (saved_books() != saved_books_.at(lines)) throw std::runtime_error("the save's floor stored other books");
        return time;
    }

    Bench& bench_;
    bool saving_;
    // Keyed by number of lines: the books that the program's latest save of that size left, kept
    // in memory because start_afresh empties the tables.
    std::map<int, std::string> saved_books_;
};

}  // namespace

void imports(Bench& bench) {
    Saving(bench, false).run();
}

void saves(Bench& bench) {
    Saving(bench, true).run();
}

}  // namespace stockbook::bench
