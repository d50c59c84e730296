#include "platform/data_store.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/text.h"

namespace stockbook {

Value RowRef::operator[](std::string_view column) const {
    return store_->get(number_, column);
}

void RowRef::set(std::string_view column, Value value) const {
    store_->set(number_, store_->definition().column_index(column), std::move(value));
}

void RowRef::copy(const RowRef& source, std::initializer_list<std::string_view> columns) const {
    for (const std::string_view column : columns) set(column, source[column]);
}

const Value& DataStore::Row::stored(std::size_t column) const {
    for (const auto& [written, former] : formers) {
        if (written == column) return former;
    }
    return cells[column];
}

DataStore::DataStore(Transaction& transaction, Definition definition)
    : transaction_(transaction), definition_(std::move(definition)) {
    assert(definition_.columns.size() <= 64);
    if (definition_.table.empty()) return;
    identity_.push_back(definition_.column_index(definition_.key));
    for (const std::string& guard : definition_.guards) identity_.push_back(definition_.column_index(guard));
    if (identity_.size() > 1) revision_ = identity_[1];
}

DataStore::Row& DataStore::at(int row) {
    assert(has_row(row));
    return rows_[static_cast<std::size_t>(row - 1)];
}

const DataStore::Row& DataStore::at(int row) const {
    assert(has_row(row));
    return rows_[static_cast<std::size_t>(row - 1)];
}

void DataStore::make_current(int row) {
    current_ = std::min(row, rowcount());
    current_row_changed();
}

void DataStore::setrow(int row) {
    if (has_row(row) && row != current_) make_current(row);
}

std::vector<RowRef> DataStore::rows() {
    std::vector<RowRef> all;
    all.reserve(rows_.size());
    for (int number = 1; number <= rowcount(); ++number) all.push_back(row(number));
    return all;
}

std::vector<RowRef> DataStore::selected_rows() {
    std::vector<RowRef> selected = rows();
    std::erase_if(selected, [this](const RowRef& row) { return !isselected(row.number()); });
    return selected;
}

int DataStore::find(std::initializer_list<std::pair<std::string_view, Value>> values) const {
    std::vector<std::pair<std::size_t, Value>> wanted;
    for (const auto& [column, value] : values) wanted.emplace_back(definition_.column_index(column), value);
    const auto found = std::ranges::find_if(rows_, [&wanted](const Row& row) {
        return std::ranges::all_of(wanted, [&row](const auto& cell) { return row.cells[cell.first] == cell.second; });
    });
    return found == rows_.end() ? 0 : static_cast<int>(found - rows_.begin()) + 1;
}

Value DataStore::get(int row, std::size_t column) const {
    const Column& definition = definition_.columns[column];
    if (!definition.sum_of.empty()) return sum(definition_.column_index(definition.sum_of));
    // A formula is handed the row only to read it.
    if (definition.computed) return definition.computed(const_cast<DataStore*>(this)->row(row));
    return at(row).cells[column];
}

Decimal DataStore::sum(std::size_t column) const {
    if (sum_) return *sum_;
    Decimal total;
    for (int row = 1; row <= rowcount(); ++row) {
        auto& summand = at(row).summand;
        if (!summand) summand = get(row, column).decimal().value_or(0);
        total = total + *summand;
    }
    return sum_.emplace(total);
}

const Value& DataStore::stored(int row, std::string_view column) const {
    return at(row).stored(definition_.column_index(column));
}

void DataStore::set(int row, std::size_t column, Value value) {
    Row& target = at(row);
    Value& cell = target.cells[column];
    if (is_new(row)) {
        target.status = RowStatus::inserted_and_changed;
    } else {
        if (&target.stored(column) == &cell) target.formers.emplace_back(column, std::move(cell));
        target.status = RowStatus::changed;
    }
    cell = std::move(value);
    target.summand.reset();
    sum_.reset();
    cell_written(row, column);
}

bool DataStore::is_modified(int row) const {
    const RowStatus status = getitemstatus(row);
    return status == RowStatus::changed || status == RowStatus::inserted_and_changed;
}

int DataStore::modifiedcount() const {
    int count = 0;
    for (int row = 1; row <= rowcount(); ++row) count += is_modified(row) ? 1 : 0;
    return count;
}

RowRef DataStore::insertrow() {
    Row& fresh = rows_.emplace_back(Row{.arrival = ++arrivals_, .status = RowStatus::inserted});
    fresh.cells.reserve(definition_.columns.size());
    for (const Column& column : definition_.columns) fresh.cells.push_back(column.initial);
    sum_.reset();
    make_current(rowcount());
    return row(rowcount());
}

void DataStore::deleterow(int row) {
    if (!is_new(row)) deleted_.push_back(std::move(at(row)));
    rows_.erase(rows_.begin() + (row - 1));
    sum_.reset();
    make_current(row);
}

void DataStore::delete_all_rows() {
    while (!rows_.empty()) deleterow(rowcount());
}

void DataStore::put_back(int row) {
    assert(!is_new(row));
    Row& target = at(row);
    for (auto& [column, former] : target.formers) target.cells[column] = std::move(former);
    target.formers.clear();
    target.summand.reset();
    target.status = RowStatus::unchanged;
    sum_.reset();
}

void DataStore::put_back_all() {
    std::erase_if(rows_, [](const Row& row) { return row.status >= RowStatus::inserted; });
    std::ranges::move(std::exchange(deleted_, {}), std::back_inserter(rows_));
    std::ranges::sort(rows_, {}, &Row::arrival);
    for (int row = 1; row <= rowcount(); ++row) put_back(row);
    sum_.reset();
    make_current(std::max(current_, 1));
}

void DataStore::reset() {
    rows_ = std::vector<Row>();
    deleted_.clear();
    sum_.reset();
    make_current(0);
}

void DataStore::sort(const SortOrder& order) {
    std::vector<std::pair<std::size_t, bool>> keys;
    for (const SortKey& key : order) keys.emplace_back(definition_.column_index(key.column), key.descending);
    std::ranges::stable_sort(rows_, [&keys](const Row& a, const Row& b) {
        for (const auto& [column, descending] : keys) {
            const auto relation = a.cells[column] <=> b.cells[column];
            if (relation != 0) return descending ? relation > 0 : relation < 0;
        }
        return false;
    });
    for (Row& row : rows_) row.selected = false;
    make_current(1);
}

void DataStore::load(Arguments arguments, std::string_view condition) {
    std::vector<std::string> conditions;
    for (const std::string_view each : {std::string_view(definition_.where), condition}) {
        if (!each.empty()) conditions.push_back("(" + std::string(each) + ")");
    }
    std::string select = definition_.select_text();
    if (!conditions.empty()) select += " where " + joined(conditions, " and ");
    if (!definition_.order_by.empty()) select += " order by " + definition_.order_by;
    load_from(select, arguments);
}

void DataStore::load_from(const std::string& select, Arguments arguments) {
    std::vector<Row> loaded;
    transaction_.select(select, arguments, [&](Record& record) { loaded.push_back({std::move(record), ++arrivals_}); });
    rows_ = std::move(loaded);
    deleted_.clear();
    sum_.reset();
    make_current(1);
}

void DataStore::reselectrow(int row) {
    auto record = transaction_.select_row(definition_.select_text() + " where " + definition_.key + " = ?",
                                          {get(row, definition_.key)});
    at(row) = record ? Row{std::move(*record), at(row).arrival} : Row{.status = RowStatus::inserted};
    sum_.reset();
    if (!record) deleterow(row);
}

void DataStore::lockrow(int row) {
    transaction_.lock_row("select 1 from " + definition_.table + " where " + definition_.key + " = ?",
                          {stored(row, definition_.key)});
}

void DataStore::update(UnitOfWork& work) {
    for (const Row& row : deleted_) delete_stored(row);
    std::vector<std::pair<int, Value>> written;
    for (int row = 1; row <= rowcount(); ++row) {
        if (!is_modified(row)) continue;
        if (!is_new(row)) update_stored(at(row));
        written.emplace_back(row, is_new(row) ? insert_stored(at(row)) : Value());
    }

    work.on_commit([this, written = std::move(written)] {
        deleted_.clear();
        for (const auto& [number, generated_key] : written) {
            Row& row = at(number);
            if (!generated_key.is_null()) row.cells[identity_.front()] = generated_key;
            if (revision_) row.cells[*revision_] = next_revision(row);
            row.formers.clear();
            row.status = RowStatus::unchanged;
        }
    });
}

void DataStore::erase(UnitOfWork& /*work*/) {
    for (const Row& row : deleted_) delete_stored(row);
    for (int row = 1; row <= rowcount(); ++row) {
        if (!is_new(row)) delete_stored(at(row));
    }
}

bool DataStore::is_written_by_us(std::size_t column) const {
    return !definition_.columns[column].source.empty() && !(definition_.generated_key && column == identity_.front());
}

Value DataStore::next_revision(const Row& row) const {
    return row.stored(*revision_).integer().value_or(0) + 1;
}

// Returns the key, where the database has chosen it.
Value DataStore::insert_stored(const Row& row) {
    std::vector<std::string_view> names;
    Record values;
    values.reserve(row.cells.size());
    for (std::size_t column = 0; column < row.cells.size(); ++column) {
        if (!is_written_by_us(column)) continue;
        if (insert_sql_.empty()) names.push_back(definition_.columns[column].name);
        values.push_back(column == revision_ ? next_revision(row) : row.cells[column]);
    }
    if (insert_sql_.empty()) {
        insert_sql_ = "insert into " + definition_.table + " (" + joined(names, ", ") + ") values (" +
                      sql_placeholders(names.size()) + ")";
        if (definition_.generated_key) insert_sql_ += " returning " + definition_.key;
    }
    return transaction_.select_value(insert_sql_, values);
}

// Only the cells that were written go out, so what another workstation has put into the others survives.
void DataStore::update_stored(const Row& row) {
    std::uint64_t columns = revision_ ? 1ULL << *revision_ : 0;
    for (const auto& [column, former] : row.formers) columns |= is_written_by_us(column) ? 1ULL << column : 0;
    if (columns == 0) return;

    std::string& sql = update_sql_[columns];
    std::vector<std::string> assignments;
    Record values;
    values.reserve(row.formers.size() + identity_.size() + 1);
    for (std::size_t column = 0; column < row.cells.size(); ++column) {
        if ((columns >> column & 1) == 0) continue;
        if (sql.empty()) assignments.push_back(definition_.columns[column].name + " = ?");
        values.push_back(column == revision_ ? next_revision(row) : row.cells[column]);
    }
    if (sql.empty()) sql = "update " + definition_.table + " set " + joined(assignments, ", ") + identity_clause();
    write_one(sql, std::move(values), row);
}

void DataStore::delete_stored(const Row& row) {
    write_one("delete from " + definition_.table + identity_clause(), {}, row);
}

std::string DataStore::identity_clause() const {
    std::string clause = " where " + definition_.key + " = ?";
    for (const std::string& guard : definition_.guards) clause += " and " + guard + " is not distinct from ?";
    return clause;
}

void DataStore::write_one(std::string_view sql, Record arguments, const Row& row) {
    for (const std::size_t column : identity_) arguments.push_back(row.stored(column));
    if (transaction_.execute(sql, arguments) != 1) {
        throw DatabaseError("该记录已被其他工作站修改、审核或删除，请重新打开后再试");
    }
}

}  // namespace stockbook
