#pragma once

#include "module/document/document_kind.h"
#include "module/document/product.h"
#include "module/stock/stock.h"

namespace stockbook {

class PlaceTable;

struct DocumentParts {
    Host& host;
    const DocumentKind& kind;
    const DocumentWindowValues& window;
    d_dw_ancestor& dw_master;
    d_dw_ancestor& dw_product;
};

// A column of the lines, found by its name once, so that a pass over many lines reads each cell where it lies.
class LineColumn {
public:
    // A computed column has no cell to read.
    LineColumn(DataStore& lines, std::string_view name);

    std::string_view name() const { return name_; }
    const Value& operator()(const RowRef& line) const { return lines_->cell(line.number(), number_); }
    void set(const RowRef& line, Value value) const { lines_->set(line.number(), number_, std::move(value)); }
    // Sets the cell unless it holds an equal value already, so that a line which the work leaves as it was is not
    // written again.
    void set_if_different(const RowRef& line, Value value) const {
        if ((*this)(line) != value) set(line, std::move(value));
    }
    // Shows what a statement has written to the stored line.
    void set_stored(const RowRef& line, Value value) const {
        lines_->set_stored(line.number(), number_, std::move(value));
    }

private:
    DataStore* lines_;
    std::size_t number_;
    std::string_view name_;
};

// What tells a line apart from the lines that may not repeat it, as texts that lie in its cells.
struct LineIdentity {
    std::string_view product;
    std::string_view batch;

    // The text of a text cell, which lasts while the cell is not changed; NULL is the empty text.
    static std::string_view of(const Value& cell) { return cell.as_text().value_or(std::string_view()); }
    auto operator<=>(const LineIdentity&) const = default;
};

// One pass over the lines that writes stock.
struct StockStep {
    Step step;
    std::function<void()> run;
};

// The document on screen and the rules that it lives by, whatever the role of its window. It answers the events of
// the header and the lines. What all kinds share is here; each kind overrides the rest.
class Document : protected DocumentParts {
public:
    explicit Document(const DocumentParts& parts);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    virtual ~Document() = default;

    bool has_header() const { return dw_master.getrow() > 0; }
    RowRef header() const { return dw_master.current(); }
    Value number() const { return header()[kind.key]; }

    void new_header();
    // The header's amount that the lines make: their total.
    virtual Value amount() const;
    void write_total() const;
    // Whatever has changed the lines, a key, a dialog's answer or a picker's, the header's amount is what they make.
    void keep_total() const;

    // These two throw the Refusal of the first rule that fails.
    virtual void checkmaster();
    void checkdetail();
    // Gives a document that was never stored a fresh number when its own has been taken meanwhile.
    void of_get_tableid();
    // Gives placeholders to the lines that get their batch at the audit.
    virtual void of_update_batchno() {}

    // Whether a depot that the header names, on screen or as stored, may not be used now.
    bool names_locked_depot() const;
    // Locks the stored header until the unit of work ends, and tells whether it is stored as the window last read it.
    bool lock_header_as_read();
    // Locks the header's depots until the unit of work ends, and tests them again.
    virtual void lock_depots();
    virtual bool saves_under_lock() const { return false; }

    // The stock steps leave what they change in the stored lines to be written with the lines, after the header, so
    // that a failure there takes the lines' message, as where the window writes them.
    void forget_line_writes() { line_writes_.clear(); }
    void write_stored_lines();

    // Asks what the posting has to ask, while nothing is locked yet.
    virtual void confirm_posting() {}
    virtual std::vector<StockStep> posting() = 0;
    virtual std::vector<StockStep> reversal() { return {}; }

protected:
    virtual void fill_new_header(const RowRef& header) = 0;
    virtual Verdict depot_typed(const std::string& code);

    virtual void fill_new_line(const RowRef& line) = 0;
    // The line has the product's description; this gives it its prices and its batch.
    virtual void product_accepted(const RowRef& line, const Product& product, bool replaces_another) = 0;
    virtual Verdict figure_typed(const RowRef& line, std::string_view column);
    virtual void pack_unit_answered(const RowRef& /*line*/) {}

    // The rules for a line's own figures, after those for its product.
    virtual void check_line(const RowRef& line) = 0;
    // Two lines with the same identity are one too many. A line without one repeats no other.
    virtual std::optional<LineIdentity> line_identity(const RowRef& line) const;
    virtual bool may_repeat(const RowRef& /*line*/) const { return false; }

    // The columns that the lines of every kind have.
    const LineColumn product_id{dw_product, "product_id"};
    const LineColumn batchno{dw_product, "batchno"};
    const LineColumn aboutprice{dw_product, "aboutprice"};
    const LineColumn product_no{dw_product, "product_no"};
    const LineColumn product_date{dw_product, "product_date"};

    // For the kinds' own rules.
    Value depot() const { return header()[kind.depot_columns.front()]; }
    Cursor in_header(std::string_view column) const { return {&dw_master, dw_master.getrow(), column}; }
    Cursor in_line(const RowRef& line, std::string_view column) const { return {&dw_product, line.number(), column}; }
    Cursor in_line(const RowRef& line, const LineColumn& column) const { return in_line(line, column.name()); }
    void require_in_header(std::string_view column, std::string notice) const;
    void require_usable_depots() const;
    void require_above_zero(const RowRef& line, const LineColumn& column, std::string_view notice) const;
    void require_not_negative(const RowRef& line, const LineColumn& column, std::string_view notice) const;
    void require_production_date(const RowRef& line) const;

    // One pass of the lines over the stock rows that `row_of` names, which are read before the first line and
    // written after the last. `shown` names the line's columns that `post` writes; a failed write puts them back.
    void post_lines(const std::function<StockKey(const RowRef& line)>& row_of,
                    const std::function<void(const RowRef& line, const StockKey& row)>& post,
                    std::initializer_list<std::string_view> shown = {});

    // Whether the database posts by statements over the stored lines, and may do so now: the lines on screen are
    // stored as they stand, in their order, each names a row of its own as `row_of` has it, and the header, which
    // this locks, is stored as the window last read it. Elsewhere `post_lines` posts the lines on screen.
    bool posts_stored_lines(const std::function<StockKey(const RowRef& line)>& row_of);
    // The same before the lock, where nothing is locked: what a statement over the stored lines finds may have changed
    // by the time the posting holds the lock, and the posting tries its rules again.
    bool shows_stored_lines(const std::function<StockKey(const RowRef& line)>& row_of);
    StoredLines stored_lines(Value depot_id, LineBatch batch) const;
    // The lines on screen are stored as they stand, in their order, and none has been deleted.
    bool lines_stored_as_they_stand() const;
    // The database gives the pooled batch to these stored lines, which `which` tells apart in SQL after an "and" from
    // the document's other lines, and the lines on screen show it.
    void pool_stored_batches(const std::vector<RowRef>& lines, std::string_view which);
    void write_with_lines(std::function<void()> write) { line_writes_.push_back(std::move(write)); }

    // Nothing, too, when the look-up fails.
    std::optional<StockFigures> pooled_figures(const Product& product);
    void open_batch_picker(std::string_view picker, const Product& product);
    // Puts each picked batch that no line holds yet on a line, the first on the current one, and has `fill` add the
    // kind's figures.
    void place_batches(
        d_dw_ancestor& picker,
        const std::function<void(const RowRef& line, const RowRef& batch, const Product& product)>& fill);

    Stock stock;

private:
    bool lines_stored_as_shown(const std::function<StockKey(const RowRef& line)>& row_of) const;
    bool header_as_read(bool locked);
    // Where the lines on screen are stored as they stand, under the header as the window read it, the database tells
    // `use_flags` which of them first has a product that is missing or suspended.
    void vouch_for_stored_products(UseFlags& use_flags);
    // The first line with the identity of `line`, which is its own number where it has none or is the first. The
    // lines before it have entered theirs in `identities`, and so does this one.
    int first_line_with_identity(const RowRef& line, PlaceTable& identities) const;

    std::vector<std::function<void()>> line_writes_;
    const LineColumn unfilled{dw_product, "unfilled"};
    const LineColumn serial_no{dw_product, "serial_no"};
    // Each line holds the number of its document.
    const LineColumn line_key{dw_product, kind.key};

    Verdict header_changed(std::string_view column, const Value& data);

    void bind_line_events();
    void new_line();
    Verdict line_changed(const RowRef& line, std::string_view column, const Value& data);
    Verdict enter_product(const RowRef& line, const Value& typed, const Value& former);
    void place_products(d_dw_ancestor& picker);
    void line_double_clicked(std::string_view column);
    void open_pack_unit_dialog(const RowRef& line);
    void take_pack_unit(d_dw_ancestor& dialog);
    void lines_left() const;
    bool a_line_has_amount() const;
    std::shared_ptr<d_dw_ancestor> shared_lines() const;
};

template <std::derived_from<Document> Rules>
std::unique_ptr<Document> make_rules(const DocumentParts& parts) {
    return std::make_unique<Rules>(parts);
}

}  // namespace stockbook
