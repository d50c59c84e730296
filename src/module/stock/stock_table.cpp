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

void StockTable::find_all(const std::vector<StockKey>& keys,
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
