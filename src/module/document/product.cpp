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
    constexpr std::size_t at_a_time = 32;
    static const std::string select =
        "select product_id, useflag from Tproduct where product_id in (" + sql_placeholders(at_a_time) + ")";

    if (line.number() > read_up_to_) {
        Record codes(at_a_time);
        read_up_to_ = line.number() - 1;
        for (Value& code : codes) {
            if (read_up_to_ < lines_.rowcount()) code = lines_.get(++read_up_to_, "product_id");
        }
        flags_.clear();
        sqlca_.select(select, codes, [this](Record& product) { flags_[product[0].text()] = std::move(product[1]); });
    }
    const auto found = flags_.find(line["product_id"].text());
    if (found == flags_.end()) return std::nullopt;
    return found->second;
}

}  // namespace stockbook
