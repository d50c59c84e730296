#include "platform/data_store.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <utility>

#include "platform/text.h"

namespace stockbook {
namespace {

constexpr std::string_view changed_elsewhere = "该记录已被其他工作站修改、审核或删除，请重新打开后再试";

}  // namespace

Value RowRef::operator[](std::string_view column) const {
    return store_->get(number_, column);
}

void RowRef::set(std::string_view column, Value value) const {
    store_->set(number_, store_->column_number(column), std::move(value));
}

void RowRef::copy(const RowRef& source, std::initializer_list<std::string_view> columns) const {
    for (const std::string_view column : columns) set(column, source[column]);
}

const Value& DataStore::Row::stored(std::size_t column) const {
    if (!extra) return cells[column];
    for (const auto& [written, former] : extra->formers) {
        if (written == column) return former;
    }
    return cells[column];
}

DataStore::DataStore(Transaction& transaction, Definition definition)
    : transaction_(transaction), definition_(std::move(definition)) {
    assert(definition_.columns.size() <= 64);
    for (std::size_t column = 0; column < definition_.columns.size(); ++column) {
        column_numbers_.try_emplace(definition_.columns[column].name, column);
    }
    if (definition_.table.empty()) return;
    identity_.push_back(definition_.column_index(definition_.key));
    for (const std::string& guard : definition_.guards) identity_.push_back(definition_.column_index(guard));
    if (identity_.size() > 1) revision_ = identity_[1];
}

std::size_t DataStore::column_number(std::string_view name) const {
    const auto found = column_numbers_.find(name);
    assert(found != column_numbers_.end());
    return found->second;
}

std::unique_ptr<Value[]> DataStore::cells_from(Record& record) const {
    const std::size_t columns = definition_.columns.size();
    assert(record.size() == columns);
    auto cells = std::make_unique<Value[]>(columns);
    std::ranges::move(record, cells.get());
    return cells;
}

std::unique_ptr<Value[]> DataStore::cells_from(const Row& row) const {
    const std::size_t columns = definition_.columns.size();
    auto cells = std::make_unique<Value[]>(columns);
    std::copy_n(row.cells.get(), columns, cells.get());
    return cells;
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
    for (const auto& [column, value] : values) wanted.emplace_back(column_number(column), value);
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
    return sum_.total(
        rowcount(), [this](int row) -> std::optional<Decimal>& { return at(row).extras().share; },
        [this, column](int row) { return get(row, column).decimal().value_or(0); });
}

void RunningSum::take_out(std::optional<Decimal>& share) {
    if (!share) return;
    const auto rest = total_ ? exact_sum(*total_, -*share) : std::nullopt;
    share.reset();
    if (!rest) return forget();
    total_ = rest;
    ++pending_;
}

Decimal RunningSum::total(int rows, const std::function<std::optional<Decimal>&(int row)>& share,
                          const std::function<Decimal(int row)>& value) {
    for (int row = 1; total_ && pending_ > 0 && row <= rows; ++row) {
        std::optional<Decimal>& pending = share(row);
        if (pending) continue;
        pending = value(row);
        --pending_;
        total_ = exact_sum(*total_, *pending);
    }
    if (total_) return *total_;

    pending_ = 0;
    Decimal sum;
    bool exact = true;
    for (int row = 1; row <= rows; ++row) {
        std::optional<Decimal>& each = share(row);
        if (!each) each = value(row);
        const auto exact_total = exact ? exact_sum(sum, *each) : std::nullopt;
        exact = exact_total.has_value();
        sum = exact ? *exact_total : sum + *each;
    }
    if (exact) total_ = sum;
    return sum;
}

const Value& DataStore::stored(int row, std::string_view column) const {
    return at(row).stored(column_number(column));
}

void DataStore::set(int row, std::size_t column, Value value) {
    Row& target = at(row);
    Value& cell = target.cells[column];
    if (is_new(row)) {
        target.status = RowStatus::inserted_and_changed;
    } else {
        if (&target.stored(column) == &cell) target.extras().formers.emplace_back(column, std::move(cell));
        target.status = RowStatus::changed;
    }
    cell = std::move(value);
    if (target.extra) sum_.take_out(target.extra->share);
    cell_written(row, column);
}

void DataStore::set_stored(int row, std::size_t column, Value value) {
    Row& target = at(row);
    assert(!is_new(row) && &target.stored(column) == &target.cells[column]);
    const RowStatus status = target.status;
    set(row, column, std::move(value));
    target.extra->formers.pop_back();
    target.status = status;
}

namespace {
bool is_changed(RowStatus status) {
    return status == RowStatus::changed || status == RowStatus::inserted_and_changed;
}
}  // namespace

bool DataStore::is_modified(int row) const {
    return is_changed(getitemstatus(row));
}

bool DataStore::has_changes() const {
    return !deleted_.empty() || std::ranges::any_of(rows_, [](const Row& row) { return is_changed(row.status); });
}

int DataStore::modifiedcount() const {
    int count = 0;
    for (int row = 1; row <= rowcount(); ++row) count += is_modified(row) ? 1 : 0;
    return count;
}

RowRef DataStore::insertrow() {
    Row& fresh = rows_.emplace_back(Row{.arrival = ++arrivals_, .status = RowStatus::inserted});
    fresh.cells = std::make_unique<Value[]>(definition_.columns.size());
    for (std::size_t column = 0; column < definition_.columns.size(); ++column) {
        fresh.cells[column] = definition_.columns[column].initial;
    }
    sum_.forget();
    make_current(rowcount());
    return row(rowcount());
}

void DataStore::deleterow(int row) {
    if (!is_new(row)) deleted_.push_back(std::move(at(row)));
    rows_.erase(rows_.begin() + (row - 1));
    sum_.forget();
    make_current(row);
}

void DataStore::delete_all_rows() {
    while (!rows_.empty()) deleterow(rowcount());
}

DataStore::Taken DataStore::take_rows() {
    Taken taken;
    taken.rows_ = std::exchange(rows_, {});
    taken.current_ = std::exchange(current_, 0);
    sum_.forget();
    current_row_changed();
    return taken;
}

void DataStore::put_back_taken(Taken taken) {
    rows_ = std::move(taken.rows_);
    sum_.forget();
    make_current(taken.current_);
}

// In the order in which `delete_all_rows` deletes them.
void DataStore::delete_taken(Taken taken) {
    for (auto row = taken.rows_.rbegin(); row != taken.rows_.rend(); ++row) {
        if (row->status < RowStatus::inserted) deleted_.push_back(std::move(*row));
    }
}

void DataStore::put_back(int row) {
    assert(!is_new(row));
    Row& target = at(row);
    if (const std::unique_ptr<Row::Extra> written = std::move(target.extra)) {
        for (auto& [column, former] : written->formers) target.cells[column] = std::move(former);
    }
    target.status = RowStatus::unchanged;
    sum_.forget();
}

void DataStore::put_back_all() {
    std::erase_if(rows_, [](const Row& row) { return row.status >= RowStatus::inserted; });
    std::ranges::move(std::exchange(deleted_, {}), std::back_inserter(rows_));
    std::ranges::sort(rows_, {}, &Row::arrival);
    for (int row = 1; row <= rowcount(); ++row) put_back(row);
    sum_.forget();
    make_current(std::max(current_, 1));
}

void DataStore::reset() {
    rows_ = std::vector<Row>();
    deleted_.clear();
    sum_.forget();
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
    // Reading a document again, as under a lock, mostly finds its rows as they stand. Those stay as they are, and new
    // rows are built only from the first that differs; until the select has ended the rows here are not touched.
    const auto as_it_stands = [this](std::size_t row, const Record& record) {
        const Row& held = rows_[row];
        return held.status == RowStatus::unchanged && !held.is_written() &&
               std::equal(record.begin(), record.end(), held.cells.get());
    };
    std::size_t standing = 0;
    std::vector<Row> loaded;
    transaction_.select(select, arguments, [&](Record& record) {
        if (loaded.empty() && standing < rows_.size() && as_it_stands(standing, record)) {
            ++standing;
            return;
        }
        if (loaded.empty()) {
            loaded.reserve(std::max(rows_.size(), standing + 1));
            for (std::size_t row = 0; row < standing; ++row) loaded.push_back({cells_from(rows_[row]), ++arrivals_});
        }
        loaded.push_back({cells_from(record), ++arrivals_});
    });
    if (loaded.empty()) {
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(standing), rows_.end());
        for (Row& row : rows_) row.selected = false;
    } else {
        rows_ = std::move(loaded);
    }
    deleted_.clear();
    sum_.forget();
    make_current(1);
}

void DataStore::reselectrow(int row) {
    auto record = transaction_.select_row(definition_.select_text() + " where " + definition_.key + " = ?",
                                          {get(row, definition_.key)});
    at(row) = record ? Row{cells_from(*record), at(row).arrival} : Row{.status = RowStatus::inserted};
    sum_.forget();
    if (!record) deleterow(row);
}

void DataStore::lockrow(int row) {
    transaction_.lock_row("select 1 from " + definition_.table + " where " + definition_.key + " = ?",
                          {stored(row, definition_.key)});
}

// Rows that change the same columns go out as one statement, and so do the new rows.
void DataStore::update(UnitOfWork& work) {
    std::vector<const Row*> gone;
    for (const Row& row : deleted_) gone.push_back(&row);
    delete_stored(gone);
    std::map<std::uint64_t, std::vector<const Row*>> changed;
    std::vector<const Row*> fresh;
    std::vector<std::pair<int, Value>> written;
    for (int row = 1; row <= rowcount(); ++row) {
        if (!is_modified(row)) continue;
        written.emplace_back(row, Value());
        if (is_new(row)) {
            fresh.push_back(&at(row));
        } else if (const std::uint64_t columns = written_columns(at(row)); columns != 0) {
            changed[columns].push_back(&at(row));
        }
    }
    for (const auto& [columns, rows] : changed) update_stored(columns, rows);
    std::vector<Value> keys = insert_stored(fresh);
    for (std::size_t each = 0; auto& [number, generated_key] : written) {
        if (is_new(number) && each < keys.size()) generated_key = std::move(keys[each++]);
    }

    work.on_commit([this, written = std::move(written)] {
        deleted_.clear();
        for (const auto& [number, generated_key] : written) {
            Row& row = at(number);
            if (!generated_key.is_null()) row.cells[identity_.front()] = generated_key;
            if (revision_) row.cells[*revision_] = next_revision(row);
            if (row.extra) row.extra->formers.clear();
            row.status = RowStatus::unchanged;
        }
    });
}

void DataStore::erase(UnitOfWork& /*work*/) {
    std::vector<const Row*> stored;
    for (const Row& row : deleted_) stored.push_back(&row);
    for (int row = 1; row <= rowcount(); ++row) {
        if (!is_new(row)) stored.push_back(&at(row));
    }
    delete_stored(stored);
}

bool DataStore::is_written_by_us(std::size_t column) const {
    return !definition_.columns[column].source.empty() && !(definition_.generated_key && column == identity_.front());
}

Value DataStore::next_revision(const Row& row) const {
    return row.stored(*revision_).integer().value_or(0) + 1;
}

SentColumn DataStore::sent(std::size_t column) const {
    return {definition_.columns[column].name, definition_.columns[column].type};
}

std::vector<SentColumn> DataStore::sent_columns(const std::vector<std::size_t>& columns) const {
    std::vector<SentColumn> named;
    named.reserve(columns.size());
    for (const std::size_t column : columns) named.push_back(sent(column));
    return named;
}

Record DataStore::cells_of(const Row& row, std::uint64_t columns) const {
    Record values;
    values.reserve(static_cast<std::size_t>(std::popcount(columns)) + identity_.size());
    for (std::size_t column = 0; column < definition_.columns.size(); ++column) {
        if ((columns >> column & 1) == 0) continue;
        values.push_back(column == revision_ ? next_revision(row) : row.cells[column]);
    }
    return values;
}

std::uint64_t DataStore::written_columns(const Row& row) const {
    std::uint64_t columns = revision_ ? 1ULL << *revision_ : 0;
    if (!row.extra) return columns;
    for (const auto& [column, former] : row.extra->formers) columns |= is_written_by_us(column) ? 1ULL << column : 0;
    return columns;
}

std::vector<std::size_t> DataStore::columns_in(std::uint64_t columns) const {
    std::vector<std::size_t> named;
    for (std::size_t column = 0; column < definition_.columns.size(); ++column) {
        if ((columns >> column & 1) != 0) named.push_back(column);
    }
    return named;
}

// Returns the keys, in the order of the rows, where the database has chosen them.
std::vector<Value> DataStore::insert_stored(const std::vector<const Row*>& rows) {
    if (rows.empty()) return {};
    std::uint64_t ours = 0;
    for (std::size_t column = 0; column < definition_.columns.size(); ++column) {
        if (is_written_by_us(column)) ours |= 1ULL << column;
    }
    std::vector<std::size_t> columns = columns_in(ours);

    if (rows.size() == 1) {
        if (insert_sql_.empty()) {
            const auto names =
                joined(columns, ", ", [this](std::size_t column) { return definition_.columns[column].name; });
            insert_sql_ = "insert into " + definition_.table + " (" + names + ") values (" +
                          sql_placeholders(columns.size()) + ")" +
                          (definition_.generated_key ? " returning " + definition_.key : "");
        }
        std::vector<Value> key;
        transaction_.select(insert_sql_, cells_of(*rows.front(), ours),
                            [&key](Record& row) { key.push_back(std::move(row.front())); });
        return key;
    }

    // Where the database can draw keys beforehand, many rows are sent with them, so that each row's key is known
    // whatever order the database inserts them in; elsewhere the database gives them, and they are read back. The
    // cells are read where they lie.
    const bool keyed = definition_.generated_key;
    const bool drawn = keyed && transaction_.connection().dialect().new_keys;
    if (drawn) columns.insert(columns.begin(), identity_.front());
    if (insert_rows_.empty()) insert_rows_ = ManyRows::insert(transaction_, definition_.table, sent_columns(columns));
    std::vector<Value> keys;
    if (drawn) keys = new_keys(transaction_, definition_.table, definition_.key, rows.size());
    // A new row's revision goes out as the next one, as a stored row's does.
    std::vector<Value> revisions;
    if (revision_ && (ours >> *revision_ & 1) != 0) {
        for (const Row* row : rows) revisions.push_back(next_revision(*row));
    }
    const auto cell = [&](std::size_t row, std::size_t place) -> const Value& {
        if (drawn && place == 0) return keys[row];
        if (columns[place] == revision_) return revisions[row];
        return rows[row]->cells[columns[place]];
    };
    insert_rows_.write(transaction_, SentRows(rows.size(), columns.size(), cell), "新增的记录未能全部写入");
    if (keyed && !drawn) keys = given_keys(rows);
    return keys;
}

// A new row is found again by the columns that tell it from every other row of the table. They are read for the value
// of the first of them that the new rows hold, which the table is searched by, and paired with the rows in the client.
std::vector<Value> DataStore::given_keys(const std::vector<const Row*>& rows) {
    const std::vector<std::string>& names = definition_.new_rows_told_by;
    assert(!names.empty());
    std::vector<std::size_t> told_by;
    told_by.reserve(names.size());
    for (const std::string& name : names) told_by.push_back(definition_.column_index(name));
    const auto rest_of = [&told_by](const auto& cells) {
        Record rest;
        for (std::size_t place = 1; place < told_by.size(); ++place) rest.push_back(cells(place));
        return rest;
    };
    std::map<Value, std::map<Record, std::size_t>> places;
    for (std::size_t place = 0; place < rows.size(); ++place) {
        const Value* cells = rows[place]->cells.get();
        auto& group = places[cells[told_by.front()]];
        if (!group.emplace(rest_of([&](std::size_t each) { return cells[told_by[each]]; }), place).second)
            throw DatabaseError("新增的记录无法互相区分");
    }

    std::string rest_names;
    for (std::size_t place = 1; place < names.size(); ++place) rest_names += names[place] + ", ";
    const std::string sql =
        "select " + rest_names + definition_.key + " from " + definition_.table + " where " + names.front() + " = ?";
    std::vector<Value> keys(rows.size());
    for (const auto& [first, rows_of_first] : places) {
        // A lambda may not capture a structured binding in every compiler that reads this code.
        const auto& group = rows_of_first;
        transaction_.select(sql, {first}, [&](Record& row) {
            const auto found = group.find(rest_of([&row](std::size_t each) { return row[each - 1]; }));
            if (found == group.end()) return;
            Value& key = keys[found->second];
            if (!key.is_null()) throw DatabaseError("新增的记录无法与已有的记录区分");
            key = std::move(row.back());
        });
    }
    if (std::ranges::any_of(keys, &Value::is_null)) throw DatabaseError("未能读回新增记录的编号");
    return keys;
}

// Only the cells that were written go out, so what another workstation has put into the others survives.
void DataStore::update_stored(std::uint64_t columns, const std::vector<const Row*>& rows) {
    const std::vector<std::size_t> named = columns_in(columns);
    if (rows.size() == 1) {
        std::string& sql = update_sql_[columns];
        if (sql.empty()) {
            sql =
                "update " + definition_.table + " set " +
                joined(named, ", ", [this](std::size_t column) { return definition_.columns[column].name + " = ?"; }) +
                identity_clause();
        }
        return write_one(sql, cells_of(*rows.front(), columns), *rows.front());
    }

    ManyRows& statement = update_rows_[columns];
    if (statement.empty()) {
        std::vector<Match> found_by{{sent(identity_.front()).name, sent(identity_.front()).type}};
        for (std::size_t guard = 1; guard < identity_.size(); ++guard) {
            const SentColumn column = sent(identity_[guard]);
            found_by.push_back({column.name, column.type, Match::By::value_or_null});
        }
        statement = ManyRows::update(transaction_, definition_.table, sent_columns(named), found_by);
    }
    // The cells are read where they lie, and then the row's key and guards as they were stored.
    std::vector<Value> revisions;
    if (revision_) {
        revisions.reserve(rows.size());
        for (const Row* row : rows) revisions.push_back(next_revision(*row));
    }
    const auto cell = [&](std::size_t row, std::size_t place) -> const Value& {
        if (place >= named.size()) return rows[row]->stored(identity_[place - named.size()]);
        return named[place] == revision_ ? revisions[row] : rows[row]->cells[named[place]];
    };
    statement.write(transaction_, SentRows(rows.size(), named.size() + identity_.size(), cell), changed_elsewhere);
}

// A guarded row is deleted on its own, so that each guard is tested.
void DataStore::delete_stored(const std::vector<const Row*>& rows) {
    if (rows.size() == 1 || (!rows.empty() && identity_.size() > 1)) {
        for (const Row* row : rows) write_one("delete from " + definition_.table + identity_clause(), {}, *row);
        return;
    }
    if (rows.empty()) return;
    std::vector<Record> keys;
    keys.reserve(rows.size());
    for (const Row* row : rows) keys.push_back({row->stored(identity_.front())});
    ManyRows::remove(transaction_, definition_.table, sent(identity_.front()))
        .write(transaction_, keys, changed_elsewhere);
}

std::string DataStore::identity_clause() const {
    std::string clause = " where " + definition_.key + " = ?";
    for (const std::string& guard : definition_.guards) clause += " and " + guard + " is not distinct from ?";
    return clause;
}

void DataStore::write_one(std::string_view sql, Record arguments, const Row& row) {
    for (const std::size_t column : identity_) arguments.push_back(row.stored(column));
    if (transaction_.execute(sql, arguments) != 1) throw DatabaseError(std::string(changed_elsewhere));
}

}  // namespace stockbook
