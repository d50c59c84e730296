// A DataStore's way to and from the database: reading its rows, and writing what has changed in them.

#include "platform/data_store.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <map>
#include <utility>

#include "platform/text.h"

namespace stockbook {
namespace {

constexpr std::string_view changed_elsewhere = "该记录已被其他工作站修改、审核或删除，请重新打开后再试";

}  // namespace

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
               std::equal(record.begin(), record.end(), held.cells);
    };
    std::size_t standing = 0;
    const auto blocks = std::make_shared<CellBlocks>(definition_.columns.size());
    std::vector<Row> loaded;
    transaction_.select(select, arguments, [&](Record& record) {
        if (loaded.empty() && standing < rows_.size() && as_it_stands(standing, record)) {
            ++standing;
            return;
        }
        if (loaded.empty()) {
            loaded.reserve(std::max(rows_.size(), standing + 1));
            for (std::size_t row = 0; row < standing; ++row) loaded.push_back(arriving(rows_[row], *blocks));
        }
        loaded.push_back(arriving(record, blocks.get()));
    });
    deleted_.clear();
    if (loaded.empty()) {
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(standing), rows_.end());
        for (Row& row : rows_) row.selected = false;
        if (rows_.empty()) blocks_.clear();
    } else {
        rows_ = std::move(loaded);
        blocks_ = {blocks};
    }
    sum_.forget();
    make_current(1);
}

void DataStore::reselect_row(int row) {
    auto record = transaction_.select_row(definition_.select_text() + " where " + definition_.key + " = ?",
                                          {get(row, definition_.key)});
    Row& held = at(row);
    if (record) {
        Row fresh = arriving(*record);
        fresh.arrival = held.arrival;
        held = std::move(fresh);
    } else {
        held.status = RowStatus::inserted;
    }
    sum_.forget();
    if (!record) deleterow(row);
}

void DataStore::lock_row(int row) {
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
    insert_rows_.write(transaction_, SentRowsRef(rows.size(), columns.size(), cell), "新增的记录未能全部写入");
    if (keyed && !drawn) keys = given_keys(rows);
    return keys;
}

// A new row is found again by the columns that tell it from every other row of the table. They are read for the value
// of the first of them that the new rows hold, which the table is searched by, and paired with the rows in the client:
// the rows of each value are sorted by the rest of those columns, where they lie, and each row read is looked up
// among them. Rows mostly come in the order of the rest, and are read back in the order in which they were written,
// so neither the sort nor the search is mostly needed.
std::vector<Value> DataStore::given_keys(const std::vector<const Row*>& rows) {
    const std::vector<std::string>& names = definition_.new_rows_told_by;
    assert(!names.empty() && "a table whose database gives the keys names the columns that tell a new row");
    std::vector<std::size_t> told_by;
    told_by.reserve(names.size());
    for (const std::string& name : names) told_by.push_back(definition_.column_index(name));
    // How a new row's telling columns after the first compare with those of another row, whose cells `other` gives by
    // their place among them.
    const auto rest_order = [&](const Row* row, const auto& other) {
        for (std::size_t place = 1; place < told_by.size(); ++place) {
            if (const auto order = row->cells[told_by[place]] <=> other(place); order != 0) return order;
        }
        return std::weak_ordering::equivalent;
    };
    const auto order_of = [&](std::size_t a, std::size_t b) {
        return rest_order(rows[a], [&](std::size_t place) -> const Value& { return rows[b]->cells[told_by[place]]; });
    };
    // Most new rows share the first value with the row before them, so that is looked for first.
    std::map<Value, std::vector<std::size_t>> places;
    std::pair<const Value, std::vector<std::size_t>>* last = nullptr;
    for (std::size_t place = 0; place < rows.size(); ++place) {
        const Value& first = rows[place]->cells[told_by.front()];
        if (!last || last->first != first) last = &*places.try_emplace(first).first;
        last->second.push_back(place);
    }
    for (auto& value_and_places : places) {
        std::vector<std::size_t>& group = value_and_places.second;
        const auto in_order = [&] {
            for (std::size_t each = 1; each < group.size(); ++each) {
                if (order_of(group[each - 1], group[each]) >= 0) return false;
            }
            return true;
        };
        if (in_order()) continue;
        const auto below = [&](std::size_t a, std::size_t b) { return order_of(a, b) < 0; };
        std::ranges::sort(group, below);
        if (!in_order()) throw DatabaseError("新增的记录无法互相区分");
    }

    std::string rest_names;
    for (std::size_t place = 1; place < names.size(); ++place) rest_names += names[place] + ", ";
    const std::string sql =
        "select " + rest_names + definition_.key + " from " + definition_.table + " where " + names.front() + " = ?";
    std::vector<Value> keys(rows.size());
    for (const auto& [first, rows_of_first] : places) {
        // A lambda may not capture a structured binding in every compiler that reads this code.
        const auto& group = rows_of_first;
        // Where the row after the last one found lies in the group.
        std::size_t next = 0;
        transaction_.select(sql, {first}, [&](Record& row) {
            const auto read = [&row](std::size_t place) -> const Value& { return row[place - 1]; };
            const auto is_read = [&](std::size_t at) { return rest_order(rows[group[at]], read) == 0; };
            if (next >= group.size() || !is_read(next)) {
                const auto found = std::ranges::partition_point(
                    group, [&](std::size_t place) { return rest_order(rows[place], read) < 0; });
                next = static_cast<std::size_t>(found - group.begin());
                if (next == group.size() || !is_read(next)) return;
            }
            Value& key = keys[group[next++]];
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
    statement.write(transaction_, SentRowsRef(rows.size(), named.size() + identity_.size(), cell), changed_elsewhere);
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
