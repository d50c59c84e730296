#include "module/document/product.h"

#include "module/host/attempt.h"

namespace stockbook {

void Product::describe_in(const RowRef& line) const {
    line.set("name", name);
    line.set("model", model);
    line.set("specs", specs);
    line.set("productarea", productarea);
    line.set("unit", unit);
    line.set("aboutprice", aboutprice);
}

Value Product::production_date(const Value& validday_date) const {
    const auto expiry = validday_date.date();
    const auto shelf_life = valid_day.integer();
    if (!expiry || !shelf_life) return {};
    return expiry->plus_days(-*shelf_life);
}

std::optional<Product> find_product(Host& host, const Value& product_id) {
    const auto found = look_up(host,
                               "select name, model, specs, productarea, unit, useflag, aboutprice, bprice, price, "
                               "sprice, valid_day from Tproduct where product_id = ?",
                               {product_id});
    if (!found) return {};
    const Record& row = *found;
    return Product{product_id, row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8], row[9], row[10]};
}

std::optional<Value> UseFlags::of(const RowRef& line) {
    if (!read_) {
        const std::size_t column = lines_.definition().column_index("product_id");
        std::vector<Record> codes;
        TextMap<bool> asked;
        for (int row = 1; row <= lines_.rowcount(); ++row) {
            Value code = lines_.get(row, column);
            if (asked.try_emplace(code.text()).second) codes.push_back({std::move(code)});
        }
        const Dialect& dialect = sqlca_.connection().dialect();
        sqlca_.select("select p.product_id, p.useflag from " + dialect.argument_rows(1) +
                          " cross join Tproduct p where p.product_id = r.c0",
                      dialect.row_arguments(codes, 1),
                      [this](Record& product) { flags_[product[0].text()] = std::move(product[1]); });
        read_ = true;
    }
    const auto found = flags_.find(line["product_id"].text());
    if (found == flags_.end()) return std::nullopt;
    return found->second;
}

}  // namespace stockbook
