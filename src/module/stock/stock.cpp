#include "module/stock/stock.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <map>
#include <utility>

namespace stockbook {
namespace {
constexpr std::size_t no_row = std::numeric_limits<std::size_t>::max();

// The text of a key's part, without a copy where it is text already.
std::string_view text_in(const Value& part, std::string& spare) {
    if (const auto text = part.as_text()) return *text;
    return spare = part.text();
}

}  // namespace

std::size_t StockKeyHash::operator()(const StockKey& key) const {
    std::string spare;
    std::size_t hash = 0;
    for (const Value* part : {&key.depot_id, &key.batchno, &key.product_id}) {
        hash = hash * 31 + std::hash<std::string_view>()(text_in(*part, spare));
    }
    return hash;
}

bool SameStockKey::operator()(const StockKey& a, const StockKey& b) const {
    std::string spare_a;
    std::string spare_b;
    const auto same = [&](const Value& x, const Value& y) { return text_in(x, spare_a) == text_in(y, spare_b); };
    return same(a.product_id, b.product_id) && same(a.batchno, b.batchno) && same(a.depot_id, b.depot_id);
}

std::optional<StockFigures> Stock::find(const StockKey& key) {
    const auto row = host_.sqlca().select_row(
        "select qty, price from Tbatch_stock where depot_id = ? and batchno = ? and product_id = ?",
        {key.depot_id, key.batchno, key.product_id});
    if (!row) return {};
    return StockFigures{(*row)[0].decimal(), (*row)[1].decimal()};
}

std::vector<std::optional<StockFigures>> Stock::find_all(std::vector<StockKey> keys) {
    std::vector<std::optional<StockFigures>> found(keys.size());
    fetch(std::move(keys),
          [&found](std::size_t place, StockFigures figures, const Value& /*row_id*/) { found[place] = figures; });
    return found;
}

// Each row is answered with its place, so that no key needs looking up here.
// Where the database has a stock row `s`, or NULL where it does not tell.
std::string Stock::row_id_of_s() const {
    const Dialect& dialect = host_.sqlca().connection().dialect();
    return dialect.row_id.empty() ? "null" : "s." + std::string(dialect.row_id);
}

void Stock::fetch(std::vector<StockKey> keys, const std::function<void(std::size_t, StockFigures, Value)>& found) {
    if (keys.empty()) return;
    const Dialect& dialect = host_.sqlca().connection().dialect();
    const auto in_first_batch = [&keys](const StockKey& key) {
        return key.product_id.as_text() && key.depot_id == keys.front().depot_id && key.batchno == keys.front().batchno;
    };
    if (!dialect.in_texts.empty() && std::ranges::all_of(keys, in_first_batch)) {
        return fetch_products(keys, found);
    }
    std::vector<Record> sent;
    sent.reserve(keys.size());
    for (StockKey& key : keys)
        sent.push_back({std::move(key.depot_id), std::move(key.batchno), std::move(key.product_id)});
    host_.sqlca().select(
        "select r.n, s.qty, s.price, " + row_id_of_s() + " from " + dialect.argument_rows(3) +
            " cross join Tbatch_stock s where s.depot_id = r.c0 and s.batchno = r.c1 and s.product_id = r.c2",
        dialect.row_arguments(sent, 3), [&](Record& row) {
            const auto place = row[0].integer();
            if (!place || *place < 1 || static_cast<std::size_t>(*place) > sent.size()) {
                throw DatabaseError("库存的行与所问的不符");
            }
            found(static_cast<std::size_t>(*place - 1), {row[1].decimal(), row[2].decimal()}, std::move(row[3]));
        });
}

// Most passes post to one batch of one depot, whose rows are found as a set of products. A product that the keys name
// twice has its places chained behind the last.
void Stock::fetch_products(const std::vector<StockKey>& keys,
                           const std::function<void(std::size_t, StockFigures, Value)>& found) {
    std::unordered_map<std::string_view, std::size_t> last_place;
    std::vector<std::size_t> earlier_place(keys.size(), no_row);
    std::vector<Record> products;
    for (std::size_t each = 0; each < keys.size(); ++each) {
        const auto [place, is_new] = last_place.try_emplace(*keys[each].product_id.as_text(), each);
        if (is_new) {
            products.push_back({keys[each].product_id});
        } else {
            earlier_place[each] = std::exchange(place->second, each);
        }
    }
    const Dialect& dialect = host_.sqlca().connection().dialect();
    Record arguments{keys.front().depot_id, keys.front().batchno};
    arguments.push_back(std::move(dialect.row_arguments(products, 1).front()));
    host_.sqlca().select("select s.product_id, s.qty, s.price, " + row_id_of_s() +
                             " from Tbatch_stock s where s.depot_id = ? and s.batchno = ? and s.product_id" +
                             std::string(dialect.in_texts),
                         arguments, [&](Record& row) {
                             const auto text = row[0].as_text();
                             const auto place = text ? last_place.find(*text) : last_place.end();
                             if (place == last_place.end()) throw DatabaseError("库存的行与所问的不符");
                             const StockFigures figures{row[1].decimal(), row[2].decimal()};
                             for (std::size_t each = place->second; each != no_row; each = earlier_place[each]) {
                                 found(each, figures, row[3]);
                             }
                         });
}

void Stock::read(const std::vector<StockKey>& keys) {
    rows_.clear();
    row_numbers_.clear();
    products_.clear();
    shelf_lives_.reset();
    rows_.reserve(keys.size());
    row_numbers_.reserve(keys.size());
    products_.reserve(keys.size());
    line_rows_.assign(keys.size(), no_row);
    std::vector<StockKey> stored;
    stored.reserve(keys.size());
    for (std::size_t line = 0; line < keys.size(); ++line) {
        const StockKey& key = keys[line];
        products_.push_back(key.product_id);
        if (key.batchno.is_null()) continue;
        const auto [number, is_new] = row_numbers_.try_emplace(key, rows_.size());
        line_rows_[line] = number->second;
        if (!is_new) continue;
        rows_.push_back({.key = key, .was_read = true});
        stored.push_back(key);
    }
    // The rows that were read come first, in the order of `stored`.
    fetch(std::move(stored), [this](std::size_t row, StockFigures found, Value row_id) {
        rows_[row].figures = found;
        rows_[row].row_id = std::move(row_id);
    });
}

std::optional<StockFigures> Stock::figures(const StockKey& key) {
    const Row& held = row(key);
    assert(held.was_read);
    return held.figures;
}

Stock::Row& Stock::row(const StockKey& key) {
    // Most lines post to the row that was read for them.
    if (line_ < line_rows_.size() && line_rows_[line_] != no_row) {
        Row& read_for_line = rows_[line_rows_[line_]];
        if (SameStockKey()(read_for_line.key, key)) return read_for_line;
    }
    const auto [number, is_new] = row_numbers_.try_emplace(key, rows_.size());
    if (is_new) rows_.push_back({.key = key});
    return rows_[number->second];
}

void Stock::add(const StockKey& key, Holding incoming, const Origin& origin) {
    Row& held = row(key);
    assert(held.was_read);
    if (held.figures) {
        weigh_in(held, incoming);
    } else {
        make(held, incoming, origin);
    }
}

void Stock::open_batch(const StockKey& key, Holding incoming, const Origin& origin) {
    make(row(key), incoming, origin);
}

Value Stock::take_out(const StockKey& key, Holding outgoing, const Origin& origin, const Shortage& shortage) {
    const bool may_go_negative = host_.globals().gb_allow_nill;
    Row& held = row(key);
    assert(held.was_read);
    if (!held.figures) {
        if (!may_go_negative) throw StepFailure(shortage.no_row_notice, shortage.cursor);
        make(held, outgoing.reversed(), origin);
        return outgoing.price;
    }
    const Decimal left = sum(held.figures->qty, -outgoing.qty);
    if (left < 0 && !may_go_negative) throw StepFailure("库存数量不足！", shortage.cursor);
    held.figures->qty = left;
    change(held, Change::qty);
    return held.figures->price;
}

void Stock::reverse(const StockKey& key, Holding correction, std::string_view negative_notice) {
    Row& held = row(key);
    assert(held.was_read);
    if (!held.figures) fail("库存中没有产品 " + key.product_id.text() + " 的批次 " + key.batchno.text());
    if (sum(held.figures->qty, correction.qty) < 0 && !host_.globals().gb_allow_nill) {
        throw StepFailure(std::string(negative_notice));
    }
    weigh_in(held, correction);
}

void Stock::replace(const StockKey& key, Holding counted, const Origin& origin) {
    Row& held = row(key);
    assert(held.was_read && held.figures);
    held.figures = {counted.qty, counted.price};
    held.provenance.product_no = origin.product_no;
    held.provenance.validday_date = expiry(key, origin);
    change(held, Change::all);
}

void Stock::write() {
    const std::vector<Row> rows = std::move(rows_);
    std::map<Change, std::vector<const Row*>> written;
    for (const Row& each : rows) {
        if (each.change == Change::none) continue;
        written[each.change].push_back(&each);
    }
    rows_.clear();
    row_numbers_.clear();
    line_rows_.clear();
    products_.clear();
    shelf_lives_.reset();

    insert_rows(written[Change::made], {{"depot_id", Cell::depot_id},
                                        {"batchno", Cell::batchno},
                                        {"product_id", Cell::product_id},
                                        {"qty", Cell::qty},
                                        {"price", Cell::price},
                                        {"product_no", Cell::product_no},
                                        {"validday_date", Cell::validday_date},
                                        {"remark", Cell::remark}});
    update_rows(written[Change::qty], {{"qty", Cell::qty}});
    update_rows(written[Change::qty_and_price], {{"qty", Cell::qty}, {"price", Cell::price}});
    update_rows(written[Change::all], {{"qty", Cell::qty},
                                       {"price", Cell::price},
                                       {"product_no", Cell::product_no},
                                       {"validday_date", Cell::validday_date}});
}

Value Stock::cell_of(const Row& row, Cell cell) {
    switch (cell) {
        case Cell::depot_id: return row.key.depot_id;
        case Cell::batchno: return row.key.batchno;
        case Cell::product_id: return row.key.product_id;
        case Cell::qty: return row.figures->qty;
        case Cell::price: return row.figures->price;
        case Cell::product_no: return row.provenance.product_no;
        case Cell::validday_date: return row.provenance.validday_date;
        case Cell::remark: return row.provenance.remark;
        case Cell::row_id: return row.row_id;
    }
    return {};
}

Type Stock::type_of(Cell cell) {
    using enum Cell;
    return cell == qty || cell == price ? Type::decimal : cell == validday_date ? Type::datetime : Type::text;
}

void Stock::insert_rows(const std::vector<const Row*>& rows, const std::vector<Column>& columns) {
    const Dialect& dialect = host_.sqlca().connection().dialect();
    std::vector<std::string> names;
    std::vector<std::string> values;
    std::vector<Cell> sent;
    for (const auto& [name, cell] : columns) {
        names.emplace_back(name);
        values.push_back(dialect.cell(sent.size(), type_of(cell)));
        sent.push_back(cell);
    }
    send("insert into Tbatch_stock (" + joined(names, ", ") + ") select " + joined(values, ", ") + " from " +
             dialect.argument_rows(sent.size()),
         rows, sent);
}

// Every row that is changed was read under the lock, and is found again where it was read.
void Stock::update_rows(const std::vector<const Row*>& rows, const std::vector<Column>& columns) {
    const Dialect& dialect = host_.sqlca().connection().dialect();
    std::vector<std::string> assignments;
    std::vector<Cell> sent;
    for (const auto& [name, cell] : columns) {
        assignments.push_back(std::string(name) + " = " + dialect.cell(sent.size(), type_of(cell)));
        sent.push_back(cell);
    }
    std::string where;
    if (dialect.row_id.empty()) {
        for (const auto& [name, cell] :
             {std::pair{"depot_id", Cell::depot_id}, {"batchno", Cell::batchno}, {"product_id", Cell::product_id}}) {
            where += std::string(where.empty() ? "" : " and ") + name + " = r.c" + std::to_string(sent.size());
            sent.push_back(cell);
        }
    } else {
        where = "Tbatch_stock." + std::string(dialect.row_id) + " = cast(r.c" + std::to_string(sent.size()) + " as " +
                std::string(dialect.row_id_type) + ")";
        sent.push_back(Cell::row_id);
    }
    send("update Tbatch_stock set " + joined(assignments, ", ") + " from " + dialect.argument_rows(sent.size()) +
             " where " + where,
         rows, sent);
}

// Each row goes with the cells that the statement reads, and no more. Under the lock, a count that differs is a fault.
void Stock::send(const std::string& sql, const std::vector<const Row*>& rows, const std::vector<Cell>& sent) {
    if (rows.empty()) return;
    std::vector<Record> cells;
    cells.reserve(rows.size());
    for (const Row* row : rows) {
        Record& each = cells.emplace_back();
        each.reserve(sent.size());
        for (const Cell cell : sent) each.push_back(cell_of(*row, cell));
    }
    const Dialect& dialect = host_.sqlca().connection().dialect();
    if (host_.sqlca().execute(sql, dialect.row_arguments(cells, sent.size())) != static_cast<long>(rows.size())) {
        throw DatabaseError("库存的行数与预期不符");
    }
}

Holding Stock::holding(const Value& qty, const Value& price) {
    if (!qty.decimal() || !price.decimal()) fail("数量或价格为空，无法计算库存");
    return {*qty.decimal(), *price.decimal()};
}

void Stock::fail(std::string reason) {
    host_.desktop().status(std::move(reason));
    throw StepFailure();
}

// A quantity in the books is exact, or it is not written.
Decimal Stock::sum(const std::optional<Decimal>& held, Decimal change) {
    if (!held) fail("库存数量为空，无法计算库存");
    const auto total = exact_sum(*held, change);
    if (!total) fail("库存数量的位数过多，无法精确计算");
    return *total;
}

void Stock::weigh_in(Row& held, Holding incoming) {
    const Decimal qty = sum(held.figures->qty, incoming.qty);
    const Decimal price =
        weighed_in(holding(held.figures->qty, held.figures->price), incoming, host_.globals().gi_price_num).price;
    held.figures = {qty, price};
    change(held, Change::qty_and_price);
}

// A row that already exists cannot be made; the database would refuse it just the same.
void Stock::make(Row& row, Holding figures, const Origin& origin) {
    if (row.figures || row.change == Change::made) {
        throw DatabaseError("库存中已有产品 " + row.key.product_id.text() + " 的批次 " + row.key.batchno.text());
    }
    row.figures = {figures.qty, figures.price};
    row.provenance = {origin.product_no, expiry(row.key, origin), origin.remark};
    change(row, Change::made);
}

void Stock::change(Row& row, Change change) {
    row.change = std::max(row.change, change);
}

Value Stock::expiry(const StockKey& key, const Origin& origin) {
    if (!origin.product_date) return {};
    if (!shelf_lives_) {
        shelf_lives_.emplace();
        std::vector<Record> products;
        for (const Value& product_id : products_) {
            if (shelf_lives_->try_emplace(product_id.text()).second) products.push_back({product_id});
        }
        const Dialect& dialect = host_.sqlca().connection().dialect();
        host_.sqlca().select("select p.product_id, p.valid_day from " + dialect.argument_rows(1) +
                                 " cross join Tproduct p where p.product_id = r.c0",
                             dialect.row_arguments(products, 1),
                             [this](Record& product) { (*shelf_lives_)[product[0].text()] = std::move(product[1]); });
    }
    const auto known = shelf_lives_->find(key.product_id.text());
    const Value shelf_life_value =
        known != shelf_lives_->end()
            ? known->second
            : host_.sqlca().select_value("select valid_day from Tproduct where product_id = ?", {key.product_id});
    const auto shelf_life = shelf_life_value.integer();
    if (!shelf_life) return {};
    const auto last_day = origin.product_date->plus_days(*shelf_life);
    if (!last_day) fail("产品 " + key.product_id.text() + " 的有效期超出了日期的范围");
    return DateTime{*last_day};
}

}  // namespace stockbook
