#include "module/stock/stock_table.h"

#include <map>

#include "platform/many_rows.h"

namespace stockbook {
namespace {

constexpr std::string_view table = "Tbatch_stock";
constexpr std::string_view unmet = "库存的行数与预期不符";

const LookUp stock_rows{
    .table = table,
    .keys = {{"depot_id"}, {"batchno"}, {"product_id"}},
    .columns = {"qty", "price"},
    .with_row_id = true,
};

// What a statement can be sent of a row.
enum class Cell { depot_id, batchno, product_id, qty, price, product_no, validday_date, remark, row_id };

// A column of Tbatch_stock and the cell of a row that it is given.
struct Written {
    SentColumn column;
    Cell cell;
};
constexpr Written depot_id{{"depot_id"}, Cell::depot_id};
constexpr Written batchno{{"batchno"}, Cell::batchno};
constexpr Written product_id{{"product_id"}, Cell::product_id};
constexpr Written qty{{"qty", Type::decimal}, Cell::qty};
constexpr Written price{{"price", Type::decimal}, Cell::price};
constexpr Written product_no{{"product_no"}, Cell::product_no};
constexpr Written validday_date{{"validday_date", Type::datetime}, Cell::validday_date};
constexpr Written remark{{"remark"}, Cell::remark};

Value cell_of(const PassRow& row, Cell cell) {
    switch (cell) {
        case Cell::depot_id: return row.key.depot_id;
        case Cell::batchno: return row.key.batchno;
        case Cell::product_id: return row.key.product_id;
        case Cell::qty: return row.figures->qty;
        case Cell::price: return row.figures->price;
        case Cell::product_no: return row.product_no;
        case Cell::validday_date: return row.validday_date;
        case Cell::remark: return row.remark;
        case Cell::row_id: return row.row_id;
    }
    return {};
}

std::vector<SentColumn> columns_of(const std::vector<Written>& written) {
    std::vector<SentColumn> columns;
    columns.reserve(written.size());
    for (const Written& each : written) columns.push_back(each.column);
    return columns;
}

std::vector<Cell> cells_in(const std::vector<Written>& written) {
    std::vector<Cell> cells;
    cells.reserve(written.size() + 1);
    for (const Written& each : written) cells.push_back(each.cell);
    return cells;
}

// The cells that the statement reads of each row, and no more, row after row in one block.
class WrittenCells {
public:
    WrittenCells(const std::vector<const PassRow*>& rows, const std::vector<Cell>& sent) : columns_(sent.size()) {
        cells_.reserve(rows.size() * sent.size());
        for (const PassRow* row : rows) {
            for (const Cell cell : sent) cells_.push_back(cell_of(*row, cell));
        }
    }

    SentRowsRef rows() const {
        return {cells_.size() / columns_, columns_, [this](std::size_t row, std::size_t column) -> const Value& {
                    return cells_[row * columns_ + column];
                }};
    }

private:
    std::size_t columns_;
    std::vector<Value> cells_;
};

}  // namespace

std::optional<StockFigures> StockTable::find(const StockKey& key) {
    const auto row = host_.sqlca().select_row(
        "select qty, price from Tbatch_stock where depot_id = ? and batchno = ? and product_id = ?",
        {key.depot_id, key.batchno, key.product_id});
    if (!row) return {};
    return StockFigures{(*row)[0].decimal(), (*row)[1].decimal()};
}

namespace {

// A key's parts in the order of `stock_rows`, read where they lie.
const Value& key_part(const StockKey& key, std::size_t part) {
    return part == 0 ? key.depot_id : part == 1 ? key.batchno : key.product_id;
}

}  // namespace

void StockTable::find_all(std::span<const StockKey> keys,
                          const std::function<void(std::size_t, StockFigures, Value)>& found) {
    const SentRowsRef sent(keys.size(), 3, [&keys](std::size_t row, std::size_t part) -> const Value& {
        return key_part(keys[row], part);
    });
    look_up_rows(host_.sqlca(), stock_rows, sent, [&found](std::size_t place, Record& row) {
        found(place, {row[0].decimal(), row[1].decimal()}, std::move(row[2]));
    });
}

void StockTable::read(std::span<PassRow> rows) {
    const SentRowsRef sent(rows.size(), 3, [&rows](std::size_t row, std::size_t part) -> const Value& {
        return key_part(rows[row].key, part);
    });
    look_up_rows(host_.sqlca(), stock_rows, sent, [&rows](std::size_t place, Record& found) {
        PassRow& row = rows[place];
        row.figures = StockFigures{found[0].decimal(), found[1].decimal()};
        row.row_id = std::move(found[2]);
    });
}

TextMap<Value> StockTable::shelf_lives(const std::vector<Value>& products) {
    TextMap<Value> shelf_lives;
    std::vector<Record> asked;
    for (const Value& product : products) {
        if (shelf_lives.try_emplace(product.text()).second) asked.push_back({product});
    }
    look_up_rows(host_.sqlca(), {.table = "Tproduct", .keys = {{"product_id"}}, .columns = {"valid_day"}}, asked,
                 [&](std::size_t place, Record& row) { shelf_lives[asked[place].front().text()] = std::move(row[0]); });
    return shelf_lives;
}

// A row id finds a row only as it was read: on PostgreSQL a row that is changed gets a new one. Whoever writes a
// depot's stock has locked the depot's row first, so no row of it changes between its reading and its writing; one that
// did all the same would not be found, and the count of rows written would fail the work.
void StockTable::write(const std::vector<PassRow>& rows) {
    std::map<Change, std::vector<const PassRow*>> written;
    for (const PassRow& each : rows) {
        if (each.change != Change::none) written[each.change].push_back(&each);
    }
    Transaction& sqlca = host_.sqlca();
    const auto insert = [&](const std::vector<Written>& columns) {
        const WrittenCells cells(written[Change::made], cells_in(columns));
        ManyRows::insert(sqlca, table, columns_of(columns)).write(sqlca, cells.rows(), unmet);
    };
    const auto update = [&](Change change, const std::vector<Written>& columns) {
        std::vector<Cell> sent = cells_in(columns);
        sent.push_back(Cell::row_id);
        const WrittenCells cells(written[change], sent);
        ManyRows::update(sqlca, table, columns_of(columns), {by_row_id}).write(sqlca, cells.rows(), unmet);
    };
    insert({depot_id, batchno, product_id, qty, price, product_no, validday_date, remark});
    update(Change::qty, {qty});
    update(Change::qty_and_price, {qty, price});
    update(Change::all, {qty, price, product_no, validday_date});
}

}  // namespace stockbook

namespace stockbook {
namespace {

// PostgreSQL's own words for a posting over the stored lines. Every function of the catalogue is named with its schema
// and given its exact types, so that none of the same name elsewhere on the search path can be taken for it.

std::string batch_of(const StoredLines& lines) {
    switch (lines.batch) {
        case LineBatch::own: return "l.batchno";
        case LineBatch::pooled: return "'000000000000'";
        case LineBatch::pooled_unless_by_batch:
            return "case when l.aboutprice = '0' then '000000000000'::text else l.batchno end";
        case LineBatch::counted:
            return "case when coalesce(l.accountqty, 0) <> 0 then l.batchno else '000000000000'::text end";
    }
    return {};
}

// The line's row of the depot, bound to the depot's code.
std::string row_of(const StoredLines& lines) {
    return "s.depot_id = ? and s.batchno = " + batch_of(lines) + " and s.product_id = l.product_id";
}

std::string lines_of(const StoredLines& lines) {
    return std::string(lines.table) + " l";
}

std::string own_lines(const StoredLines& lines) {
    return "l." + std::string(lines.document) + " = ?";
}

// What the line weighs in with.
std::string incoming_qty(const StoredLines& lines) {
    return lines.taken_back ? "(-l.qty)" : "l.qty";
}

std::string incoming_price(const StoredLines& lines) {
    return "l." + std::string(lines.price);
}

std::string new_qty(const StoredLines& lines) {
    return "(s.qty + " + incoming_qty(lines) + ")";
}

// Exact where it has at most 34 significant digits, as the decimal library keeps them; most sums are seen to have
// fewer without being written out.
std::string is_exact(const std::string& sum) {
    return "(pg_catalog.scale(" + sum + ") <= 16 and pg_catalog.abs(" + sum +
           ") < 1e17 or pg_catalog.length(pg_catalog.btrim(pg_catalog.replace(pg_catalog.abs(" + sum +
           ")::pg_catalog.text, '.', ''), '0')) <= 34)";
}

// Half a unit of the last decimal that a cost keeps.
Value half_unit(int decimals) {
    if (decimals < 0) return "5" + std::string(static_cast<std::size_t>(-decimals - 1), '0');
    return "0." + std::string(static_cast<std::size_t>(decimals), '0') + "5";
}

// The cost of the row with the line weighed in. PostgreSQL's own quotient serves where it lies so far inside the
// interval of its rounded value that the program's quotient, which rounds each product and their sum to 34 digits
// before it divides, must lie there too; the rest is worked out as the program does.
std::string weighed_cost(const StoredLines& lines) {
    const std::string in = incoming_qty(lines);
    const std::string at = incoming_price(lines);
    const std::string worth = "(s.qty * s.price + " + in + " * " + at + ")";
    const std::string qty = new_qty(lines);
    const std::string quotient = "pg_catalog.round(" + worth + " / " + qty + ", cast(? as pg_catalog.int4))";
    return "case when " + qty + " = 0 then 0 when pg_catalog.abs(" + worth + " - " + quotient + " * " + qty +
           ") + 1e-31 * (pg_catalog.abs(s.qty * s.price) + pg_catalog.abs(" + in + " * " + at +
           ")) < cast(? as pg_catalog.numeric) * pg_catalog.abs(" + qty + ") then pg_catalog.trim_scale(" + quotient +
           ") else stock_weighed_cost(s.qty, s.price, " + in + ", " + at + ", cast(? as pg_catalog.int4)) end";
}

std::string flag(bool set) {
    return set ? "true" : "false";
}

// Where the rules let the row fall below zero, or it does not.
std::string stays_allowed(const StoredLines& lines) {
    return "(cast(? as pg_catalog.bool) or " + new_qty(lines) + " >= 0)";
}

std::string product_no_of(const StoredLines& lines, const MoveRules& rules) {
    if (!rules.made_with_origin) return "null";
    return lines.batch == LineBatch::pooled_unless_by_batch
               ? "case when l.aboutprice = '0' then null else l.product_no end"
               : "l.product_no";
}

// The last day of a batch made on the line's production date, by its product's shelf life, where the calendar has it.
constexpr std::string_view last_day =
    "case when p.valid_day between -3652059 and 3652059 then l.product_date + cast(p.valid_day as pg_catalog.int4) end";

// Where a made row keeps no production date: its batch is pooled, or the line has none.
std::string without_date(const StoredLines& lines) {
    return (lines.batch == LineBatch::pooled_unless_by_batch ? "l.aboutprice = '0' or " : "") +
           std::string("l.product_date is null");
}

// The last day of a made row's batch: its production date and its product's shelf life, on the calendar or NULL. The
// product is looked up only for a line that has a production date, which few have.
std::string expiry_of(const StoredLines& lines, const MoveRules& rules) {
    if (!rules.made_with_origin) return "null";
    return "case when " + without_date(lines) + " then null else (select " + std::string(last_day) +
           " from Tproduct p where p.product_id = l.product_id) end";
}

// Where a made row's expiry would fall off the calendar, as the program's dates have it.
std::string expiry_off_calendar(const StoredLines& lines, const MoveRules& rules) {
    if (!rules.made_with_origin) return "false";
    return "(case when " + without_date(lines) +
           " then false else exists (select 1 from Tproduct p where p.product_id = l.product_id and p.valid_day is not "
           "null and not coalesce(" +
           std::string(last_day) + " between '0001-01-01' and '9999-12-31', false)) end)";
}

}  // namespace

std::optional<RefusedLine> StockTable::first_line_where(const StoredLines& lines, const std::string& refusal,
                                                        Arguments refusal_arguments) {
    const std::string sql = "select serial_no, product_id, batchno, refused from (select l.serial_no, l.product_id, " +
                            batch_of(lines) + " as batchno, " + refusal + " as refused from " + lines_of(lines) +
                            " left join Tbatch_stock s on " + row_of(lines) + " where " + own_lines(lines) +
                            " offset 0) checked where refused <> 0 order by serial_no limit 1";
    Record arguments(refusal_arguments.begin(), refusal_arguments.end());
    arguments.push_back(lines.depot_id);
    arguments.push_back(lines.number);
    const auto row = host_.sqlca().select_row(sql, arguments);
    if (!row) return {};
    return RefusedLine{(*row)[0], (*row)[1], (*row)[2], static_cast<Refused>((*row)[3].integer().value_or(0))};
}

std::optional<RefusedLine> StockTable::first_refused(const StoredLines& lines, const MoveRules& rules) {
    const std::string qty = new_qty(lines);
    const std::string made =
        rules.makes_rows ? "case when " + expiry_off_calendar(lines, rules) + " then 3 else 0 end" : "2";
    const std::string refusal =
        "case when l.qty is null or " + incoming_price(lines) + " is null then 1 when s.product_id is null then " +
        made + " when s.qty is null then 4 when not " + is_exact(qty) + " then 5 when not " + stays_allowed(lines) +
        " then 6 " + (rules.weighs ? "when s.price is null then 7 " : "") + "else 0 end";
    return first_line_where(lines, refusal, {flag(!rules.keeps_above_zero)});
}

long StockTable::move(const StoredLines& lines, const MoveRules& rules, int decimals) {
    const std::string qty = new_qty(lines);
    Record arguments;
    std::string set = "qty = pg_catalog.trim_scale(" + qty + ")";
    if (rules.weighs) {
        set += ", price = " + weighed_cost(lines);
        arguments = {decimals, half_unit(decimals), decimals, decimals};
    }
    const std::string sql = "update Tbatch_stock s set " + set + " from " + lines_of(lines) + " where " +
                            own_lines(lines) + " and " + row_of(lines) + " and l.qty is not null and " +
                            incoming_price(lines) + " is not null and s.qty is not null and " +
                            (rules.weighs ? "s.price is not null and " : "") + is_exact(qty) + " and " +
                            stays_allowed(lines);
    for (const Value& each : {lines.number, lines.depot_id, Value(flag(!rules.keeps_above_zero))}) {
        arguments.push_back(each);
    }
    return host_.sqlca().execute(sql, arguments);
}

long StockTable::make_missing(const StoredLines& lines, const MoveRules& rules, const Value& remark) {
    const std::string sql =
        "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price, product_no, "
        "validday_date, remark) select ?, " +
        batch_of(lines) + ", l.product_id, pg_catalog.trim_scale(" + incoming_qty(lines) + "), pg_catalog.trim_scale(" +
        incoming_price(lines) + "), " + product_no_of(lines, rules) + ", " + expiry_of(lines, rules) + ", ? from " +
        lines_of(lines) + " where " + own_lines(lines) + " and l.qty is not null and " + incoming_price(lines) +
        " is not null and not " + expiry_off_calendar(lines, rules) +
        " and not exists (select 1 from Tbatch_stock s where " + row_of(lines) + ")";
    return host_.sqlca().execute(sql, {lines.depot_id, remark, lines.number, lines.depot_id});
}

namespace {

// Why the rules refuse a stock-take's line, or 0: its book figures against the row, where a missing row counts as 0 at
// 0, then its count, then the expiry of the row that it writes.
// The clauses of a case that find a count taken beside other book figures than its row's.
constexpr std::string_view off_the_books =
    "when (case when s.product_id is null then 0 else s.qty end) <> coalesce(l.accountqty, 0) then 8 when "
    "coalesce(l.accountqty, 0) <> 0 and (case when s.product_id is null then 0 else s.price end) <> l.oprice then 9";

std::string miscount(const StoredLines& lines) {
    const MoveRules origin{.made_with_origin = true};
    return "case " + std::string(off_the_books) + " when l.realqty is null or l.nprice is null then 1 when " +
           expiry_off_calendar(lines, origin) + " then 3 else 0 end";
}

}  // namespace

std::optional<RefusedLine> StockTable::first_miscounted(const StoredLines& lines) {
    return first_line_where(lines, miscount(lines), {});
}

// The first line of each reason, rather than the first line in their order: a minimum the server finds in parallel.
std::optional<RefusedLine> StockTable::first_off_the_books(const StoredLines& lines, int from) {
    const std::string sql =
        "select min(serial_no) filter (where refused = 8), min(serial_no) filter (where refused = 9) from (select "
        "l.serial_no, case " +
        std::string(off_the_books) + " else 0 end as refused from " + lines_of(lines) +
        " left join Tbatch_stock s on " + row_of(lines) + " where " + own_lines(lines) +
        " and l.serial_no >= ?) checked";
    const auto row = host_.sqlca().select_row(sql, {lines.depot_id, lines.number, from});
    if (!row || ((*row)[0].is_null() && (*row)[1].is_null())) return {};
    const Value& qty = (*row)[0];
    const Value& cost = (*row)[1];
    const bool by_qty = !qty.is_null() && (cost.is_null() || qty < cost);
    return RefusedLine{.serial_no = by_qty ? qty : cost, .reason = by_qty ? Refused::other_qty : Refused::other_cost};
}

long StockTable::replace_counted(const StoredLines& lines) {
    const MoveRules origin{.made_with_origin = true};
    const std::string sql =
        "update Tbatch_stock s set qty = pg_catalog.trim_scale(l.realqty), price = "
        "pg_catalog.trim_scale(l.nprice), product_no = l.product_no, validday_date = " +
        expiry_of(lines, origin) + " from " + lines_of(lines) + " where " + own_lines(lines) + " and " + row_of(lines) +
        " and " + miscount(lines) + " = 0";
    return host_.sqlca().execute(sql, {lines.number, lines.depot_id});
}

long StockTable::make_counted(const StoredLines& lines, const Value& remark) {
    const MoveRules origin{.made_with_origin = true};
    const std::string sql =
        "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price, product_no, validday_date, remark) "
        "select ?, " +
        batch_of(lines) +
        ", l.product_id, pg_catalog.trim_scale(l.realqty), pg_catalog.trim_scale(l.nprice), "
        "l.product_no, " +
        expiry_of(lines, origin) + ", ? from " + lines_of(lines) + " left join Tbatch_stock s on " + row_of(lines) +
        " where " + own_lines(lines) + " and s.product_id is null and " + miscount(lines) + " = 0";
    return host_.sqlca().execute(sql, {lines.depot_id, remark, lines.depot_id, lines.number});
}

void StockTable::write_costs(const StoredLines& lines,
                             const std::function<void(const Value& serial_no, Value cost)>& written) {
    const std::string sql = "update " + lines_of(lines) +
                            " set cprice = pg_catalog.trim_scale(s.price) from Tbatch_stock s where " +
                            own_lines(lines) + " and " + row_of(lines) +
                            " and l.cprice is distinct from s.price returning l.serial_no, l.cprice";
    host_.sqlca().select(sql, {lines.number, lines.depot_id}, [&](Record& row) { written(row[0], std::move(row[1])); });
}

void StockTable::expect(std::size_t written, std::size_t lines) {
    if (written != lines) throw DatabaseError(std::string(unmet));
}

}  // namespace stockbook
