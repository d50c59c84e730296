/*
 * Turns the orders chosen in a picker into lines of an issue. For each selected order the picker's
 * lines are retrieved and copied one by one, with product details looked up afresh and the
 * quantity cut to what is still to be issued. The issue needs a current header row, or nothing is
 * copied.
 */
#include "module/issue/order_copy.h"

#include "module/document/product.h"
#include "module/host/attempt.h"

namespace stockbook {
namespace {

// Fills a line without a product before adding one, so that blank lines do not pile up. Either way
// the returned line is also the current one.
RowRef empty_or_new_line(d_dw_ancestor& lines) {
    for (const RowRef& line : lines.rows()) {
        if (!line["product_id"].empty()) continue;
        lines.setrow(line.number());
        return line;
    }
    lines.ue_insert();
    return lines.current();
}

// The price as a percentage of the guide price.
Value rebate(const std::optional<Decimal>& price, const std::optional<Decimal>& bprice) {
    // A missing or zero guide price would make the division impossible, so it counts as 100.
    // Otherwise a price of 45 against a guide price of 50 gives 90.
    if (!bprice || *bprice == 0) return Decimal(100);
    return price ? *price * 100 / *bprice : Value();
}

void copy_line(Host& host, const RowRef& ordered, d_dw_ancestor& lines) {
    // Product and order number together identify a copied line, so picking the same order twice
    // adds nothing, while the same product from another order gets its own line.
    if (lines.find({{"product_id", ordered["product_id"]}, {"iorder_id", ordered["iorder_id"]}}) > 0) return;

    // Stands in for a product that is not found: the texts are blank, and the zero guide price
    // makes the rebate 100.
    const Product unknown{.name = "", .model = "", .specs = "", .unit = "", .aboutprice = "", .bprice = Decimal(0)};
    const Product product = find_product(host, ordered["product_id"]).value_or(unknown);
    const auto qty = ordered["qty"].decimal();
    const auto issued = ordered["iqty"].decimal();
    const RowRef line = empty_or_new_line(lines);
    line.copy(ordered, {"product_id", "iorder_id", "price"});
    line.set("name", product.name);
    line.set("model", product.model);
    line.set("specs", product.specs);
    line.set("unit", product.unit);
    line.set("aboutprice", product.aboutprice);
    // With 10 ordered and 4 already issued, 6 remain. If either figure is NULL, so is the
    // quantity.
    line.set("qty", qty && issued ? *qty - *issued : Value());
    line.set("bprice", product.bprice);
    line.set("rebate", rebate(ordered["price"].decimal(), product.bprice.decimal()));
}

}  // namespace

void copy_orders(Host& host, HeadersAndLines orders, HeadersAndLines issue) {
    if (issue.headers.getrow() < 1) return;

    Value vendor_id = "";
    for (const RowRef& order : orders.headers.selected_rows()) {
        vendor_id = order["vendor_id"];
        orders.lines.retrieve({order["iorder_id"]});
        // The picker's lines hold one order at a time, so they are copied before the next order is
        // retrieved.
        for (const RowRef& ordered : orders.lines.rows()) copy_line(host, ordered, issue.lines);
    }

    const RowRef header = issue.headers.current();
    const auto vendor = look_up(host, "select name from Tvendor where vendor_id = ?", {vendor_id});
    header.set("vendor_id", vendor_id);
    header.set("name", vendor ? vendor->front() : "");
}

}  // namespace stockbook
