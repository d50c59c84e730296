#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "platform/cell_blocks.h"
#include "platform/definition.h"
#include "platform/many_rows.h"
#include "platform/running_sum.h"
#include "platform/text.h"
#include "platform/transaction.h"

namespace stockbook {

class DataStore;

enum class RowStatus : std::uint8_t { unchanged, changed, inserted, inserted_and_changed };

struct SortKey {
    std::string column;
    bool descending = false;
};
using SortOrder = std::vector<SortKey>;

// One row of a DataStore, by its number.
class RowRef {
public:
    RowRef(DataStore& store, int number) : store_(&store), number_(number) {}

    int number() const { return number_; }
    Value operator[](std::string_view column) const;
    void set(std::string_view column, Value value) const;
    // Takes these columns from a row that has them under the same names.
    void copy(const RowRef& source, std::initializer_list<std::string_view> columns) const;

private:
    DataStore* store_;
    int number_;
};

// The rows of a DataWidget object, what has changed in them, and their way to and from the database.
// The rows and their changes are kept in data_store.cpp, their way to and from the database in
// data_store_database.cpp.
// Rows count from 1, and 0 stands for no row.
class DataStore {
public:
    DataStore(Transaction& transaction, Definition definition);
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;
    virtual ~DataStore() = default;

    const Definition& definition() const { return definition_; }
    // Where the definition has the column of that name; it must have one.
    std::size_t column_number(std::string_view name) const;

    int rowcount() const { return static_cast<int>(rows_.size()); }
    bool has_row(int row) const { return row >= 1 && row <= rowcount(); }
    int getrow() const { return current_; }
    // A row that does not exist leaves the current row where it is.
    void setrow(int row);

    RowRef row(int number) { return {*this, number}; }
    RowRef current() { return row(current_); }
    std::vector<RowRef> rows();
    // The first row that has these values, or 0.
    int find(std::initializer_list<std::pair<std::string_view, Value>> values) const;

    Value get(int row, std::size_t column) const;
    // The cell itself, of a column that is neither computed nor a sum.
    const Value& cell(int row, std::size_t column) const { return at(row).cells[column]; }
    Value get(int row, std::string_view column) const { return get(row, column_number(column)); }
    // The cell as it was last retrieved or stored.
    const Value& stored(int row, std::string_view column) const;
    // Marks the row changed, even when the value is equal.
    void set(int row, std::size_t column, Value value);
    // Gives an unchanged cell of a stored row the value that a statement of the caller's own has just written to the
    // database, so that the row stays as it was and no update writes the cell again.
    void set_stored(int row, std::size_t column, Value value);

    RowStatus getitemstatus(int row) const { return has_row(row) ? at(row).status : RowStatus::unchanged; }
    bool is_modified(int row) const;
    bool is_new(int row) const { return getitemstatus(row) >= RowStatus::inserted; }
    int modifiedcount() const;
    int deletedcount() const { return static_cast<int>(deleted_.size()); }
    bool has_changes() const;

    // Appends a row, which becomes current.
    RowRef insertrow();
    // Makes room for this many rows in all: appending rows up to there allocates nothing for the list of rows, though
    // each new row still allocates its cells.
    void reserve(int rows) { rows_.reserve(static_cast<std::size_t>(std::max(rows, 0))); }
    // The next row becomes current, else the last.
    void deleterow(int row);
    void delete_all_rows();
    // Gives a stored row the values back that were last retrieved or stored.
    void revert_row(int row);
    // Undoes every change, also the rows that were added and deleted.
    void revert_all();
    // Forgets all rows and all changes.
    void reset();
    // Takes every row out with its changes, and leaves the store without rows and with the deletions it had. The rows
    // come back with `restore_taken`, in place of those there are then, which are forgotten; or they count as deleted
    // with `delete_taken`, as if `delete_all_rows` had deleted them.
    class Taken;
    Taken take_rows();
    void restore_taken(Taken taken);
    void delete_taken(Taken taken);
    // Keeps the order of equal rows. Row 1 becomes current, and none stays selected.
    void sort(const SortOrder& order);

    bool isselected(int row) const { return at(row).selected; }
    void selectrow(int row, bool selected) { at(row).selected = selected; }
    std::vector<RowRef> selected_rows();

    // Replaces the rows by those of the database, or throws and leaves them alone. Row 1 becomes current.
    void load(Arguments arguments = {}, std::string_view condition = {});
    void load_from(const std::string& select, Arguments arguments = {});
    // Reads one row again by its key, and drops it when the database no longer has it.
    void reselect_row(int row);
    // Holds the database's lock on a stored row until the unit of work ends.
    void lock_row(int row);
    // Writes the changes. The rows count as stored once the work is committed, and no sooner.
    void update(UnitOfWork& work);
    // Deletes the stored rows from the database, and leaves the rows here as they are.
    void erase(UnitOfWork& work);

protected:
    Column& column_to_change(std::string_view name) { return definition_.columns[column_number(name)]; }

    virtual void cell_written(int /*row*/, std::size_t /*column*/) {}
    virtual void current_row_changed() {}

private:
    // A list holds hundreds of thousands, so what few rows need lies elsewhere, and the cells of rows that are read
    // in one go lie in blocks of several rows, which the store holds.
    struct Row {
        // What a row has once it has been written or summed; most rows of a list never are.
        struct Extra {
            // For each cell of a stored row that has been written since, its column and its stored value.
            std::vector<std::pair<std::size_t, Value>> formers;
            // Its share of the sum, kept so that an edit need not work out every other row again.
            std::optional<Decimal> share;
        };

        // A row with cells of its own, NULL, one for each of these columns.
        Row(std::size_t columns, std::uint64_t arrival, RowStatus status);
        // A row whose cells lie in a block.
        Row(Value* cells, std::uint64_t arrival, RowStatus status) noexcept
            : cells(cells), arrival(arrival & arrivals), status(status) {}
        Row(Row&& other) noexcept;
        Row& operator=(Row&& other) noexcept;
        ~Row() {
            if (owns_cells) delete[] cells;
        }

        // One for each column of the definition.
        Value* cells = nullptr;
        // Made when first needed, by a sum too, which leaves the row as it is.
        mutable std::unique_ptr<Extra> extra;
        // Rises from row to row as they arrive, so that a deleted one can find its way back. A list holds many rows,
        // so the count shares a word with the row's state, and 48 bits of it are more than a store ever takes in.
        static constexpr std::uint64_t arrivals = (std::uint64_t{1} << 48) - 1;
        std::uint64_t arrival : 48 = 0;
        RowStatus status : 8 = RowStatus::unchanged;
        bool selected : 1 = false;
        // Else they lie in a block.
        bool owns_cells : 1 = false;

        Extra& extras() const {
            if (!extra) extra = std::make_unique<Extra>();
            return *extra;
        }
        bool is_written() const { return extra && !extra->formers.empty(); }
        const Value& stored(std::size_t column) const;
    };
    static_assert(sizeof(Row) == 24);

public:
    class Taken {
    private:
        friend DataStore;
        std::vector<Row> rows_;
        std::vector<std::shared_ptr<const CellBlocks>> blocks_;
        int current_ = 0;
    };

private:
    Row& at(int row);
    const Row& at(int row) const;
    // A row that comes after every other, with the cells of a record of the database or copies of another row's.
    // They lie in a block where one is given.
    Row arriving(Record& record, CellBlocks* blocks = nullptr);
    Row arriving(const Row& source, CellBlocks& blocks);
    Row arriving(CellBlocks* blocks, RowStatus status);
    // Keeps the blocks that these rows' cells may lie in beside the store's own.
    void hold(const std::vector<std::shared_ptr<const CellBlocks>>& blocks);
    void make_current(int row);
    Decimal sum(std::size_t column) const;

    bool is_written_by_us(std::size_t column) const;
    Value next_revision(const Row& row) const;
    std::uint64_t written_columns(const Row& row) const;
    std::vector<std::size_t> columns_in(std::uint64_t columns) const;
    Record cells_of(const Row& row, std::uint64_t columns) const;
    SentColumn sent(std::size_t column) const;
    std::vector<SentColumn> sent_columns(const std::vector<std::size_t>& columns) const;
    std::vector<Value> insert_stored(const std::vector<const Row*>& rows);
    std::vector<Value> given_keys(const std::vector<const Row*>& rows);
    void update_stored(std::uint64_t columns, const std::vector<const Row*>& rows);
    void delete_stored(const std::vector<const Row*>& rows);
    std::string identity_clause() const;
    void write_one(std::string_view sql, Record arguments, const Row& row);

    Transaction& transaction_;
    Definition definition_;
    // The lines of a document ask for their cells by name many times over. Names are short and seldom share their
    // length and their first, middle and last letters, which are all that is hashed.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept {
            if (name.empty()) return 0;
            const auto letter = [&name](std::size_t at) { return static_cast<std::size_t>(name[at]) & 0xff; };
            return name.size() << 24 | letter(0) << 16 | letter(name.size() / 2) << 8 | letter(name.size() - 1);
        }
    };
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> column_numbers_;
    std::vector<Row> rows_;
    std::vector<Row> deleted_;
    // Where the cells of the rows, the deleted ones too, lie when they are not their own.
    std::vector<std::shared_ptr<const CellBlocks>> blocks_;
    int current_ = 0;
    std::uint64_t arrivals_ = 0;

    // The key's column and then the guards'.
    std::vector<std::size_t> identity_;
    std::optional<std::size_t> revision_;
    std::string insert_sql_;
    ManyRows insert_rows_;
    // By the set of columns that they write, for one row and for many.
    std::map<std::uint64_t, std::string> update_sql_;
    std::map<std::uint64_t, ManyRows> update_rows_;
    mutable RunningSum sum_;
};

}  // namespace stockbook
