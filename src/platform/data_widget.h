#pragma once

#include "platform/control.h"
#include "platform/data_store.h"
#include "platform/printout.h"

namespace stockbook {

// What `itemchanged` makes of a typed value.
enum class Verdict { accept, reject };

enum class Arrow { up, down };

// A line of a report that is not a row: a group's subtotal, or the total.
struct Subtotal {
    int after_row = 0;
    std::string label;
    // By column.
    std::map<std::size_t, Decimal> sums;
};

// A DataStore that a clerk sees and edits, as a form or as a grid.
class DataWidget : public Control, public DataStore {
public:
    struct Settings {
        // F2 and the right button raise `ue_insert`, and Ctrl+Delete deletes a row.
        bool ib_allowrightclick = false;
        // A click selects its row; with Ctrl or Shift, several.
        bool ib_rowselect = false;
        bool ib_mutiselected = true;
        bool ib_haveserialno = true;
        bool readonly = false;
    };

    DataWidget(Window& window, std::string_view name, Transaction& transaction, Definition definition,
               Settings its_settings);

    Settings settings;

    // Events. Writing a cell from code raises none.
    std::function<Verdict(const RowRef& row, std::string_view column, const Value& data)> itemchanged;
    std::function<void(std::string_view text)> editchanged;
    std::function<void(std::string_view column)> doubleclicked;
    std::function<void(std::string_view column)> ue_buttonclick;
    std::function<void(int currentrow)> rowfocuschanged;
    std::function<void()> losefocus;
    std::function<void()> ue_insert = [this] { insertrow(); };
    std::function<void()> ue_delete = [this] { deleterow(getrow()); };
    // Enter or Tab in a form's last field.
    std::function<void()> ue_todetail;
    std::function<void(Arrow)> ue_key;

    // As `load`, but a failure leaves no rows, says why in the status line and returns false.
    bool retrieve(Arguments arguments = {}, std::string_view condition = {});

    // The columns that are drawn, in their order.
    const std::vector<std::size_t>& shown_columns() const { return shown_; }
    void show_columns(const std::vector<std::string>& names);
    void set_values(std::string_view column, CodeTable codes);
    bool is_editable(std::size_t column) const { return !settings.readonly && definition().columns[column].editable; }

    std::size_t getcolumn() const { return column_; }
    void setcolumn(std::size_t column) { column_ = column; }
    void setcolumn(std::string_view column) { column_ = definition().column_index(column); }
    void to_first_editable_column();

    // The text that stands in the current cell and is not committed yet.
    const std::optional<std::string>& typed_text() const { return typed_; }
    void type(std::string text);
    // Commits the typed text; false when it is refused, and the old value is back. An `itemchanged` that is
    // interrupted leaves the text typed.
    // Inside `itemchanged` it puts the value in its cell ahead of the verdict.
    bool accepttext();
    bool last_edit_refused() const { return last_edit_refused_; }

    // Rises with every write to a cell.
    long writes() const { return writes_; }

    // In the order of their rows.
    std::vector<Subtotal> subtotals;
    std::string subtotal_text(const Subtotal& subtotal, std::size_t column) const;

    // While set, these pages are shown in place of the rows.
    std::shared_ptr<const Printout> preview;
    bool preview_rulers = false;
    // The shown columns of all rows, with the subtotals among them.
    Printout printout(std::string title);

    // Where a Shift+click's range of rows starts.
    int selection_anchor = 0;

protected:
    // Runs `load_rows` as `retrieve` does.
    bool retrieve_by(const std::function<void()>& load_rows);

private:
    // A typed value while `itemchanged` looks at it.
    struct Edit {
        int row;
        std::size_t column;
        Value value;
        bool in_cell = false;
        bool overwritten = false;
    };

    // `interrupted` tells that `itemchanged` neither took the value nor refused it.
    bool commit(Value value, bool& interrupted);
    void cell_written(int row, std::size_t column) override;
    void current_row_changed() override;

    std::vector<std::size_t> shown_;
    std::size_t column_ = 0;
    std::optional<std::string> typed_;
    std::optional<Edit> edit_;
    bool last_edit_refused_ = false;
    long writes_ = 0;
};

}  // namespace stockbook
