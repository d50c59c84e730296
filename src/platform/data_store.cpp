// A DataStore's rows and what has changed in them.

#include "platform/data_store.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace stockbook {
Value RowRef::operator[](std::string_view column) const {
    return store_->get(number_, column);
}

void RowRef::set(std::string_view column, Value value) const {
    store_->set(number_, store_->column_number(column), std::move(value));
}

// Each cell goes through `set`, so the row counts as changed even where the values are equal. The
// source is read through `get`, so a computed column there gives its result.
void RowRef::copy(const RowRef& source, std::initializer_list<std::string_view> columns) const {
    for (const std::string_view column : columns) set(column, source[column]);
}

// A cell without a former value still holds its stored one, and then the reference is to the cell
// itself. `set` and `set_stored` compare that address to tell whether a column has been written.
const Value& DataStore::Row::stored(std::size_t column) const {
    if (!extra) return cells[column];
    for (const auto& [written, former] : extra->formers) {
        if (written == column) return former;
    }
    return cells[column];
}

DataStore::DataStore(Transaction& transaction, Definition definition)
    : transaction_(transaction), definition_(std::move(definition)) {
    assert(definition_.columns.size() <= 64 && "a row's written columns fit the bits of one word");
    // Where two columns share a name, `try_emplace` keeps the first.
    for (std::size_t column = 0; column < definition_.columns.size(); ++column) {
        column_numbers_.try_emplace(definition_.columns[column].name, column);
    }
    // Without a table there is no stored row to identify, so `identity_` and `revision_` stay
    // empty.
    if (definition_.table.empty()) return;
    identity_.push_back(definition_.column_index(definition_.key));
    for (const std::string& guard : definition_.guards) identity_.push_back(definition_.column_index(guard));
    // The first guard, when there is one, doubles as the revision column.
    if (identity_.size() > 1) revision_ = identity_[1];
}

std::size_t DataStore::column_number(std::string_view name) const {
    const auto found = column_numbers_.find(name);
    assert(found != column_numbers_.end() && "a column that is asked for by its name is one of the definition's");
    return found->second;
}

DataStore::Row::Row(std::size_t columns, std::uint64_t arrival, RowStatus status)
    : cells(new Value[columns]), arrival(arrival & arrivals), status(status), owns_cells(true) {}

DataStore::Row::Row(Row&& other) noexcept
    : cells(std::exchange(other.cells, nullptr)),
      extra(std::move(other.extra)),
      arrival(other.arrival),
      status(other.status),
      selected(other.selected),
      owns_cells(other.owns_cells) {
    other.owns_cells = false;
}

// Cells in a block belong to the block, so only a row's own cells are freed before the other's are
// taken over. Erasing from `rows_` and sorting it rely on this.
DataStore::Row& DataStore::Row::operator=(Row&& other) noexcept {
    if (this == &other) return *this;
    if (owns_cells) delete[] cells;
    cells = std::exchange(other.cells, nullptr);
    extra = std::move(other.extra);
    arrival = other.arrival;
    status = other.status;
    selected = other.selected;
    owns_cells = other.owns_cells;
    other.owns_cells = false;
    return *this;
}

DataStore::Row DataStore::arriving(CellBlocks* blocks, RowStatus status) {
    const std::uint64_t arrival = ++arrivals_;
    if (blocks == nullptr) return {definition_.columns.size(), arrival, status};
    return {blocks->next_row(), arrival, status};
}

DataStore::Row DataStore::arriving(Record& record, CellBlocks* blocks) {
    assert(record.size() == definition_.columns.size() &&
           "a record of the database has a cell for each column of the definition");
    Row row = arriving(blocks, RowStatus::unchanged);
    std::ranges::move(record, row.cells);
    if (blocks != nullptr) blocks->lodge_texts(row.cells);
    return row;
}

// The cells are copied, so the source row keeps its own, and the copy's long texts go into the
// blocks given here.
DataStore::Row DataStore::arriving(const Row& source, CellBlocks& blocks) {
    Row row = arriving(&blocks, RowStatus::unchanged);
    std::copy_n(source.cells, definition_.columns.size(), row.cells);
    blocks.lodge_texts(row.cells);
    return row;
}

void DataStore::hold(const std::vector<std::shared_ptr<const CellBlocks>>& blocks) {
    for (const std::shared_ptr<const CellBlocks>& block : blocks) {
        // Blocks are compared by pointer, so taking rows out and restoring them again and again
        // doesn't lengthen the list.
        if (std::ranges::find(blocks_, block) == blocks_.end()) blocks_.push_back(block);
    }
}

DataStore::Row& DataStore::at(int row) {
    assert(has_row(row) && "a row that is read or written exists");
    return rows_[static_cast<std::size_t>(row - 1)];
}

const DataStore::Row& DataStore::at(int row) const {
    assert(has_row(row) && "a row that is read or written exists");
    return rows_[static_cast<std::size_t>(row - 1)];
}

// The number is cut to the last row, which gives 0 in an empty store. The hook is called even when
// the number stays the same, since another row may now stand there.
void DataStore::make_current(int row) {
    current_ = std::min(row, rowcount());
    current_row_changed();
}

void DataStore::setrow(int row) {
    if (has_row(row) && row != current_) make_current(row);
}

// The references hold numbers, not rows, so deleting a row makes those behind it point one row
// further on.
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

// Compares the cells as they lie, without working out formulas or sums. An empty list of values
// matches the first row.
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
    // A sum is the same for every row. It reads its column through `get` again, so it can add up a
    // computed column too.
    if (!definition.sum_of.empty()) return sum(definition_.column_index(definition.sum_of));
    // A formula is handed the row only to read it.
    if (definition.computed) return definition.computed(const_cast<DataStore*>(this)->row(row));
    return at(row).cells[column];
}

// Each row's share is kept in its extras, which even this const method may create. A cell without
// a decimal value counts as 0.
Decimal DataStore::sum(std::size_t column) const {
    return sum_.total(
        rowcount(), [this](int row) -> std::optional<Decimal>& { return at(row).extras().share; },
        [this, column](int row) { return get(row, column).decimal().value_or(0); });
}

const Value& DataStore::stored(int row, std::string_view column) const {
    return at(row).stored(column_number(column));
}

void DataStore::set(int row, std::size_t column, Value value) {
    Row& target = at(row);
    Value& cell = target.cells[column];
    if (target.status >= RowStatus::inserted) {
        target.status = RowStatus::inserted_and_changed;
    } else {
        // Only the first write keeps the former value: when a stored 5 becomes 7 and then 9, the
        // second write finds the 5 already kept and leaves it.
        if (&target.stored(column) == &cell) target.extras().formers.emplace_back(column, std::move(cell));
        target.status = RowStatus::changed;
    }
    cell = std::move(value);
    // Any column may feed a formula that is summed, so the share goes whichever column was
    // written. A row without extras has no share to take out.
    if (target.extra) sum_.take_out(target.extra->share);
    // Called last, so that an override reads the new value and the new status.
    cell_written(row, column);
}

void DataStore::set_stored(int row, std::size_t column, Value value) {
    Row& target = at(row);
    assert(!is_new(row) && &target.stored(column) == &target.cells[column] &&
           "only an unchanged cell of a stored row takes what the database was just given");
    const RowStatus status = target.status;
    set(row, column, std::move(value));
    // `set` has just appended the value from before the write as a former. Without it the new
    // value counts as the stored one, while formers of other columns and the earlier status
    // remain.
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

// A new row that nobody has written to doesn't count as a change, but a deleted stored row does.
bool DataStore::has_changes() const {
    return !deleted_.empty() || std::ranges::any_of(rows_, [](const Row& row) { return is_changed(row.status); });
}

int DataStore::modifiedcount() const {
    int count = 0;
    for (int row = 1; row <= rowcount(); ++row) count += is_modified(row) ? 1 : 0;
    return count;
}

RowRef DataStore::insertrow() {
    Row& fresh = rows_.emplace_back(arriving(nullptr, RowStatus::inserted));
    // The cells are NULL as they are made, and most columns start so.
    for (std::size_t column = 0; column < definition_.columns.size(); ++column) {
        // Written straight into the cell and not through `set`, so the row stays merely inserted
        // and `cell_written` is not called.
        if (const Value& initial = definition_.columns[column].initial; !initial.is_null())
            fresh.cells[column] = initial;
    }
    sum_.forget();
    make_current(rowcount());
    return row(rowcount());
}

void DataStore::deleterow(int row) {
    // A new row simply vanishes, since the database never had it. A stored one moves to `deleted_`
    // with its former values, for the update or for `revert_all`.
    if (!is_new(row)) deleted_.push_back(std::move(at(row)));
    rows_.erase(rows_.begin() + (row - 1));
    sum_.forget();
    // The next row has moved up to this number. After deleting row 3 of 3, the number is cut to 2.
    make_current(row);
}

// Going from the last row back, no erase has to shift other rows.
void DataStore::delete_all_rows() {
    while (!rows_.empty()) deleterow(rowcount());
}

DataStore::Taken DataStore::take_rows() {
    Taken taken;
    taken.rows_ = std::exchange(rows_, {});
    // Shared and not moved out, because the deleted rows that stay behind may have cells in the
    // same blocks.
    taken.blocks_ = blocks_;
    taken.current_ = std::exchange(current_, 0);
    sum_.forget();
    current_row_changed();
    return taken;
}

void DataStore::restore_taken(Taken taken) {
    rows_ = std::move(taken.rows_);
    // The store may have dropped these blocks since, as `reset` does, and the restored rows' cells
    // may lie in them.
    hold(taken.blocks_);
    sum_.forget();
    make_current(taken.current_);
}

// In the order in which `delete_all_rows` deletes them.
void DataStore::delete_taken(Taken taken) {
    for (auto row = taken.rows_.rbegin(); row != taken.rows_.rend(); ++row) {
        if (row->status < RowStatus::inserted) deleted_.push_back(std::move(*row));
    }
    // The deleted rows still need their cells, which would go with `taken` if nothing else held
    // the blocks.
    hold(taken.blocks_);
}

void DataStore::revert_row(int row) {
    assert(!is_new(row) && "only a stored row has stored values to go back to");
    Row& target = at(row);
    // Moving the extras out also drops the row's share of the sum, so the sum is forgotten below.
    if (const std::unique_ptr<Row::Extra> written = std::move(target.extra)) {
        for (auto& [column, former] : written->formers) target.cells[column] = std::move(former);
    }
    target.status = RowStatus::unchanged;
    sum_.forget();
}

void DataStore::revert_all() {
    std::erase_if(rows_, [](const Row& row) { return row.status >= RowStatus::inserted; });
    std::ranges::move(std::exchange(deleted_, {}), std::back_inserter(rows_));
    // Rows that were neither sorted nor deleted stand in their order already, and a sort would only confirm it.
    const auto by_arrival = [](const Row& a, const Row& b) { return a.arrival < b.arrival; };
    // Arrival numbers put deleted rows back in place and undo a sort as well: with row 2 of 3
    // deleted, the list reads 1, 3, 2 here and 1, 2, 3 afterwards.
    if (!std::ranges::is_sorted(rows_, by_arrival)) std::ranges::sort(rows_, by_arrival);
    for (int row = 1; row <= rowcount(); ++row) revert_row(row);
    sum_.forget();
    // If every row had been deleted, the current row was 0, and row 1 takes over now that rows are
    // back.
    make_current(std::max(current_, 1));
}

void DataStore::reset() {
    // Assigning a new vector gives the list's memory back, which `clear` would keep.
    rows_ = std::vector<Row>();
    deleted_.clear();
    // Rows taken out earlier hold the blocks themselves and keep their cells.
    blocks_.clear();
    sum_.forget();
    make_current(0);
}

// The first key whose cells differ decides, and `descending` turns round that key alone. The sum
// needs no forgetting, as the shares move with their rows.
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

}  // namespace stockbook
