#include "module/document/product.h"

#include <array>

#include "module/host/attempt.h"
#include "platform/many_rows.h"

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

namespace {

constexpr std::array<std::string_view, 11> described{
    "name", "model", "specs", "productarea", "unit", "useflag", "aboutprice", "bprice", "price", "sprice", "valid_day"};

// The columns of `described`.
Product product_of(Value product_id, Record& row) {
    const auto cell = [&](std::size_t column) { return std::move(row[column]); };
    return Product{std::move(product_id),
                   cell(0),
                   cell(1),
                   cell(2),
                   cell(3),
                   cell(4),
                   cell(5),
                   cell(6),
                   cell(7),
                   cell(8),
                   cell(9),
                   cell(10)};
}

}  // namespace

std::optional<Product> find_product(Host& host, const Value& product_id) {
    auto found =
        look_up(host, "select " + joined(described, ", ") + " from Tproduct where product_id = ?", {product_id});
    if (!found) return {};
    return product_of(product_id, *found);
}

TextMap<Product> find_products(Host& host, const std::vector<Value>& product_ids) {
    std::vector<Record> codes;
    TextMap<bool> asked;
    for (const Value& code : product_ids) {
        if (asked.try_emplace(code.text()).second) codes.push_back({code});
    }
    TextMap<Product> found;
    const bool read = reading(host, [&] {
        look_up_rows(host.sqlca(),
                     {.table = "Tproduct", .keys = {{"product_id"}}, .columns{described.begin(), described.end()}},
                     codes, [&](std::size_t place, Record& row) {
                         const Value& product_id = codes[place].front();
                         found.insert_or_assign(product_id.text(), product_of(product_id, row));
                     });
    });
    if (!read) return {};
    return found;
}

const std::optional<Value>& UseFlags::of(const RowRef& line) {
    if (!read_) {
        // Each line asks for its own product and is answered by its place, so that no code needs looking up here.
        const std::size_t column = lines_.column_number("product_id");
        std::vector<Record> lines(static_cast<std::size_t>(lines_.rowcount()));
        for (int row = 1; row <= lines_.rowcount(); ++row) {
            lines[static_cast<std::size_t>(row - 1)].push_back(lines_.cell(row, column));
        }
        flags_.assign(lines.size(), std::nullopt);
        look_up_rows(sqlca_, {.table = "Tproduct", .keys = {{"product_id"}}, .columns = {"useflag"}}, lines,
                     [this](std::size_t line, Record& product) { flags_[line] = std::move(product.front()); });
        read_ = true;
    }
    static const std::optional<Value> missing;
    const auto row = static_cast<std::size_t>(line.number());
    if (row < 1 || row > flags_.size()) return missing;
    return flags_[row - 1];
}

}  // namespace stockbook
