/*
 * Checks the lines of an issue against a minimum price that depends on the gs_price_manager
 * setting. The check stops at the first line below its minimum, and a line for which no minimum
 * can be worked out passes.
 */
#include "module/issue/minimum_price.h"

#include "module/document/product.h"
#include "module/host/attempt.h"

namespace stockbook {
namespace {

std::optional<Decimal> minimum_price(Host& host, const RowRef& line) {
    const Globals& settings = host.globals();
    if (settings.gs_price_manager == "1") {
        const auto cost = line["cprice"].decimal();
        // With a cost of 10 and a rate of 0.2 the minimum is 12.
        if (cost && settings.gf_price_rate) return *cost * (1 + *settings.gf_price_rate);
    }
    if (settings.gs_price_manager == "2") {
        const auto product = find_product(host, line["product_id"]);
        // The line's own sprice counts only when the product is not found; a found product with a
        // NULL sprice gives no minimum.
        return (product ? product->sprice : line["sprice"]).decimal();
    }
    return {};
}

// With as many decimals as the mask has.
std::string formatted(Decimal number, std::string_view mask) {
    const auto point = mask.find('.');
    // For "0.00" the point is at index 1 of 4 characters, which gives 4 - 1 - 1 = 2 decimals.
    const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mask.size() - point - 1);
    return number.rounded(decimals).text(decimals);
}

}  // namespace

bool of_check_price(Host& host, d_dw_ancestor& dw_product) {
    for (const RowRef& line : dw_product.rows()) {
        const auto price = line["price"].decimal();
        const auto minimum = minimum_price(host, line);
        if (!price || !minimum || *price >= *minimum) continue;
        host.desktop().notice("产品 " + line["product_id"].text() + " 价格不能小于" +
                              formatted(*minimum, host.gf_getprice_num()));
        Cursor{&dw_product, line.number(), "price"}.put();
        return false;
    }
    return true;
}

}  // namespace stockbook
