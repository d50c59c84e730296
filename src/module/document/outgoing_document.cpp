/*
 * Fills in, checks and posts lines that take goods out of the document's first depot. Accepting a
 * product either settles the line's batch and cost at once or opens a picker, whose choice comes
 * back through `ue_productselected`. Taking out writes the cost of each batch to `cprice`, and
 * giving back reverses at that `cprice`, so the column must survive between the two. Both work
 * over the stored lines where `posts_stored_lines` allows it, and otherwise line by line.
 */
#include "module/document/outgoing_document.h"

namespace stockbook {

OutgoingDocument::OutgoingDocument(const DocumentParts& parts, std::string_view quantity_notice, Value initial_cost)
    : Document(parts), quantity_notice_(quantity_notice), initial_cost_(std::move(initial_cost)) {
    // The handler keeps a plain pointer to this document, so it must not be called once the
    // document is gone.
    dw_product.ue_productselected = std::bind_front(&OutgoingDocument::ue_productselected, this);
}

void OutgoingDocument::fill_new_line(const RowRef& line) {
    line.set("qty", Decimal(1));
    line.set("cprice", initial_cost_);
}

void OutgoingDocument::product_accepted(const RowRef& line, const Product& product, bool replaces_another) {
    // Were the picker cancelled, the former product's batch would be posted for this one.
    if (replaces_another) {
        for (const auto* column : {"batchno", "product_no", "product_date"}) line.set(column, {});
        line.set("cprice", initial_cost_);
    }
    line.set("price", product.price);
    line.set("sprice", product.price);
    if (product.aboutprice == "1") return open_batch_picker("w_base_batchno_select", product);

    const auto pooled = pooled_figures(product);
    // Without pooled figures the list price stands in as the cost. With a list price of 10 and a
    // pooled price of 8, `cprice` becomes 8, and `price` stays 10 unless `gs_outprice` is "1".
    const Value cost = pooled ? pooled->price : product.price;
    line.set("batchno", pooled_batch);
    line.set("cprice", cost);
    if (host.globals().gs_outprice == "1") line.set("price", cost);
}

void OutgoingDocument::ue_productselected(d_dw_ancestor& picker) {
    place_batches(picker, [this](const RowRef& line, const RowRef& batch, const Product& product) {
        // The batch's whole quantity replaces the 1 of a new line.
        line.set("qty", batch["qty"]);
        line.set("cprice", batch["price"]);
        line.set("price", host.globals().gs_outprice == "0" ? product.price : batch["price"]);
        line.set("sprice", product.price);
    });
}

void OutgoingDocument::check_line(const RowRef& line) {
    require_above_zero(line, qty, quantity_notice_);
    require_not_negative(line, price, "价格不能为负数!");
    if (batchno(line).empty()) throw Refusal("产品批次不存在！", in_line(line, product_id));
}

void OutgoingDocument::take_lines_out(const std::string& remark,
                                      const std::function<std::string(const RowRef&)>& no_row_notice) {
    if (posts_stored_lines(source_rows())) {
        StoredLines lines = stored_lines(depot(), LineBatch::own);
        lines.taken_back = true;
        const auto line_of = [this](const Value& serial_no) {
            // `serial_no` is taken as the row number on screen: 3 means the third row.
            return dw_product.row(static_cast<int>(*serial_no.integer()));
        };
        stock.take_out_stored(lines, static_cast<std::size_t>(dw_product.rowcount()), remark,
                              [&](const Value& serial_no) {
                                  // `line` is captured by copy, since the notice may be asked for
                                  // after this lambda has returned.
                                  const RowRef line = line_of(serial_no);
                                  return Shortage{[&, line] { return no_row_notice(line); }, in_line(line, qty)};
                              });
        return write_with_lines([this, lines, line_of] {
            stock.write_costs(lines, [&](const Value& serial_no, Value cost) {
                cprice.set_stored(line_of(serial_no), std::move(cost));
            });
        });
    }
    post_lines(source_rows(),
               [&](const RowRef& line, const StockKey& row) {
                   const Value cost = stock.take_out(row, stock.holding(qty(line), price(line)),
                                                     {remark, product_no(line), product_date(line).date()},
                                                     {[&] { return no_row_notice(line); }, in_line(line, qty)});
                   cprice.set_if_different(line, cost);
               },
               {"cprice"});
}

void OutgoingDocument::give_lines_back(std::string_view negative_notice) {
    if (posts_stored_lines(source_rows())) {
        StoredLines lines = stored_lines(depot(), LineBatch::own);
        // Valued at the recorded cost and not at the sale price, as in the loop below.
        lines.price = "cprice";
        return stock.reverse_stored(lines, static_cast<std::size_t>(dw_product.rowcount()), negative_notice);
    }
    post_lines(source_rows(), [&](const RowRef& line, const StockKey& row) {
        stock.reverse(row, stock.holding(qty(line), cprice(line)), negative_notice);
    });
}

std::function<StockKey(const RowRef& line)> OutgoingDocument::source_rows() const {
    // The depot is read once, when the function is made, so that one posting keeps to one depot.
    return [this, depot_id = depot()](const RowRef& line) {
        return StockKey{depot_id, batchno(line), product_id(line)};
    };
}

}  // namespace stockbook
