// The events of a document's lines: what is typed into them, the dialogs they open, and the dialogs' answers.

#include "module/document/document.h"
#include "platform/text.h"

namespace stockbook {
namespace {

Value as_text(const Value& value) {
    return value.is_null() ? value : value.text();
}

// The lines for what a picker hands over: the current one first, then a new one each time.
class Placing {
public:
    explicit Placing(d_dw_ancestor& lines) : lines_(lines) {}

    RowRef next_line() {
        if (!lb_firstrow_ || lines_.getrow() < 1) lines_.ue_insert();
        lb_firstrow_ = false;
        return lines_.current();
    }

private:
    d_dw_ancestor& lines_;
    bool lb_firstrow_ = true;
};

}  // namespace

void Document::bind_line_events() {
    dw_product.ue_insert = [this] { new_line(); };
    dw_product.itemchanged = std::bind_front(&Document::line_changed, this);
    dw_product.doubleclicked = std::bind_front(&Document::line_double_clicked, this);
    dw_product.losefocus = [this] { lines_left(); };
    dw_product.ue_buttonclick = [this](std::string_view column) {
        if (column == "product_id") host.open("w_base_product_select", {.dw = shared_lines()});
    };
    dw_product.ue_mproductselected = std::bind_front(&Document::place_products, this);
    dw_product.ue_packuint_input = std::bind_front(&Document::take_pack_unit, this);
}

std::shared_ptr<d_dw_ancestor> Document::shared_lines() const {
    return {dw_product.window().shared_from_this(), &dw_product};
}

void Document::new_line() {
    if (!has_header()) return;
    const RowRef line = dw_product.insertrow();
    line_key.set(line, number());
    if (window.numbers_new_lines) serial_no.set(line, line.number());
    fill_new_line(line);
}

Verdict Document::line_changed(const RowRef& line, std::string_view column, const Value& data) {
    if (!has_header()) return Verdict::accept;
    if (column == "product_id") return enter_product(line, data, line["product_id"]);
    if (column != kind.qty_column && column != kind.price_column) return Verdict::accept;
    dw_product.accepttext();
    return figure_typed(line, column);
}

Verdict Document::enter_product(const RowRef& line, const Value& typed, const Value& former) {
    const std::string code = trimmed(typed.text());
    const auto product = find_product(host, code);
    if (!product || product->name.empty()) {
        host.desktop().notice("产品不存在！");
        return Verdict::reject;
    }
    if (product->useflag == "n") {
        host.desktop().notice("产品已暂停使用！");
        return Verdict::reject;
    }
    product->describe_in(line);
    const bool replaces_another = trimmed(former.text()) != code || !line["unfilled"].is_null();
    line.set("unfilled", {});
    product_accepted(line, *product, replaces_another);
    return Verdict::accept;
}

// A quantity of 0 is the clerk's way of asking for the packing-unit dialog.
Verdict Document::figure_typed(const RowRef& line, std::string_view column) {
    if (column == kind.qty_column && line[column] == 0 && !line["product_id"].empty()) {
        open_pack_unit_dialog(line);
        return Verdict::reject;
    }
    return Verdict::accept;
}

// A product that is refused keeps its code on the line, beside the data and the batch of whatever was there before.
// The line is marked, so that it cannot be stored like that even after the product's suspension has been lifted.
void Document::place_products(d_dw_ancestor& picker) {
    if (!has_header()) return;
    Placing placing(dw_product);
    for (const RowRef& picked : picker.selected_rows()) {
        const RowRef line = placing.next_line();
        const Value former = line["product_id"];
        line.copy(picked, {"product_id"});
        if (enter_product(line, picked["product_id"], former) == Verdict::reject) line.set("unfilled", 1);
    }
}

std::optional<StockFigures> Document::pooled_figures(const Product& product) {
    std::optional<StockFigures> figures;
    host.desktop().guarded([&] { figures = stock.find({depot(), pooled_batch, product.product_id}); });
    return figures;
}

void Document::open_batch_picker(std::string_view picker, const Product& product) {
    host.open(picker,
              {.dw = shared_lines(), .booleanparm = true, .stringarr = {{1, depot()}, {2, product.product_id}}});
}

void Document::place_batches(
    d_dw_ancestor& picker,
    const std::function<void(const RowRef& line, const RowRef& batch, const Product& product)>& fill) {
    if (!has_header()) return;
    Placing placing(dw_product);
    for (const RowRef& batch : picker.selected_rows()) {
        if (dw_product.find({{"product_id", batch["product_id"]}, {"batchno", batch["batchno"]}}) > 0) continue;
        const Product product = find_product(host, batch["product_id"]).value_or(Product{});
        const RowRef line = placing.next_line();
        line.copy(batch, {"product_id", "product_no", "name", "model", "specs", "productarea", "unit", "batchno"});
        line.set("product_date", product.production_date(batch["validday_date"]));
        fill(line, batch, product);
    }
}

void Document::line_double_clicked(std::string_view column) {
    if (dw_product.getrow() < 1) return;
    const RowRef line = dw_product.current();
    if (column == kind.price_column && host.gf_check_userspright(kind.price_right)) {
        host.open(kind.price_dialog, {.dw = shared_lines(), .stringarr = {{2, line["product_id"]}}});
    } else if (column == kind.qty_column && host.gf_check_userspright("showqty")) {
        host.open("w_productshow", {.stringparm = line["product_id"]});
    } else if (column == "unit" && !line["product_id"].empty()) {
        open_pack_unit_dialog(line);
    }
}

void Document::open_pack_unit_dialog(const RowRef& line) {
    host.open("w_packunit_input",
              {.dw = shared_lines(),
               .stringparm = line["product_id"],
               .stringarr = {{1, as_text(line[kind.price_column])}, {2, as_text(line[kind.qty_column])}}});
}

void Document::take_pack_unit(d_dw_ancestor& dialog) {
    if (dialog.getrow() < 1 || dw_product.getrow() < 1) return;
    const RowRef line = dw_product.current();
    line.set(kind.qty_column, dialog.current()["qty"]);
    line.set(kind.price_column, dialog.current()["price"]);
    pack_unit_answered(line);
}

// Writing the total changes the header, and that is what brings the save question for edits to the lines.
// Writing the total marks the header changed, so that leaving edited lines asks to save them. A header that is changed
// already and holds the figure is left alone: the same figure written again would count as an edit where the window
// asks whether work in doubt has been changed since.
void Document::lines_left() const {
    if (dw_product.rowcount() > 0 && !dw_product.has_changes()) return;
    if (has_header() && dw_master.has_changes() && header()["amt"] == amount()) return;
    write_total();
}

Value Document::amount() const {
    return dw_product.rowcount() > 0 ? dw_product.get(1, "sum_amt") : Value(Decimal(0));
}

void Document::write_total() const {
    if (has_header()) header().set("amt", amount());
}

// Only where the lines have changed, and the amount differs from what they make: lines as they were retrieved leave
// the amount as it is stored, and a header without one stands for nothing yet until a line has an amount, even one
// of 0. A new document's last line leaves no change behind when it is deleted.
void Document::keep_total() const {
    if (!has_header()) return;
    const bool emptied = dw_product.rowcount() == 0 && dw_master.is_new(dw_master.getrow());
    if (!emptied && !dw_product.has_changes()) return;
    const auto shown = header()["amt"].decimal();
    const auto made = amount().decimal();
    const bool differs = shown ? shown != made : made.value_or(0) != 0 || (made && a_line_has_amount());
    if (differs) write_total();
}

bool Document::a_line_has_amount() const {
    const std::size_t amt = dw_product.column_number("amt");
    for (int line = 1; line <= dw_product.rowcount(); ++line) {
        if (!dw_product.get(line, amt).is_null()) return true;
    }
    return false;
}

}  // namespace stockbook
