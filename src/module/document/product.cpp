/*
 * Reads products from Tproduct, copies their descriptions to document lines, and tells whether a
 * line's product may be used. The forms of `describe_in` share one template, so that they write
 * the same columns in the same order. The look-ups build a Product from a row by column position,
 * and `UseFlags` asks for all lines together and keeps the answer for later calls.
 */
#include "module/document/product.h"

#include <array>

#include "module/host/attempt.h"
#include "platform/many_rows.h"

namespace stockbook {

namespace {

// The line's columns that `describe` writes, in its order.
constexpr std::array<std::string_view, 6> description{"name", "model", "specs", "productarea", "unit", "aboutprice"};

// A product, or one whose values may be taken, and what writes each value to its place in `description`.
template <class Described, class Write>
void describe(Described&& product, const Write& write) {
    // Forwarding the same product repeatedly is sound because each call gives up one member only.
    // A const product yields const references, and so copies.
    write(0, std::forward<Described>(product).name);
    write(1, std::forward<Described>(product).model);
    write(2, std::forward<Described>(product).specs);
    write(3, std::forward<Described>(product).productarea);
    write(4, std::forward<Described>(product).unit);
    write(5, std::forward<Described>(product).aboutprice);
}

}  // namespace

void Product::describe_in(const RowRef& line) const& {
    describe(*this, [&line](std::size_t place, const Value& value) { line.set(description[place], value); });
}

// Afterwards the six described values are moved from, while `product_id`, `useflag`, the prices
// and `valid_day` are still intact.
void Product::describe_in(const RowRef& line) && {
    describe(std::move(*this),
             [&line](std::size_t place, Value&& value) { line.set(description[place], std::move(value)); });
}

// The header spells the size out as 6, so a column added to `description` alone stops the build
// here.
static_assert(std::tuple_size_v<decltype(Product::Columns::numbers)> == description.size());

// The numbers hold only for the store that they were looked up in.
Product::Columns::Columns(const DataStore& lines) : numbers{} {
    for (std::size_t place = 0; place < description.size(); ++place) {
        numbers[place] = lines.column_number(description[place]);
    }
}

void Product::describe_in(DataStore& lines, int line, const Columns& columns) && {
    describe(std::move(*this),
             [&](std::size_t place, Value&& value) { lines.set(line, columns.numbers[place], std::move(value)); });
}

// Counts back from the expiry: the 30th with a shelf life of 10 days gives the 20th. The result is
// null when either value is absent.
Value Product::production_date(const Value& validday_date) const {
    const auto expiry = validday_date.date();
    const auto shelf_life = valid_day.integer();
    if (!expiry || !shelf_life) return {};
    return expiry->plus_days(-*shelf_life);
}

namespace {

// The order must be that of Product's members after `product_id`. Exchanging two names would still
// compile, but would put, say, the list price into `bprice`.
constexpr std::array<std::string_view, 11> described{
    "name", "model", "specs", "productarea", "unit", "useflag", "aboutprice", "bprice", "price", "sprice", "valid_day"};

// The columns of `described`.
Product product_of(Value product_id, Record& row) {
    // Moves the value out of the row, so each column can be taken only once.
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

bool find_products(Host& host, const std::vector<Value>& product_ids, std::vector<std::optional<Product>>& found) {
    // Sized beforehand because rows are stored by place. A code without a product keeps its empty
    // slot: if only the second of three is missing, `found[1]` is empty.
    found.assign(product_ids.size(), std::nullopt);
    const bool read = reading(host, [&] {
        look_up_rows(
            host.sqlca(), {.table = "Tproduct", .keys = {{"product_id"}}, .columns{described.begin(), described.end()}},
            SentRowsRef(
                product_ids.size(), 1,
                [&product_ids](std::size_t code, std::size_t /*key*/) -> const Value& { return product_ids[code]; }),
            [&](std::size_t place, Record& row) { found[place] = product_of(product_ids[place], row); });
    });
    // The failure may come after some rows were stored, so these are wiped too.
    if (!read) found.assign(product_ids.size(), std::nullopt);
    return read;
}

void UseFlags::vouch(int line, std::optional<Value> useflag) {
    vouched_before_ = line;
    first_unusable_ = std::move(useflag);
}

UseFlags::Use UseFlags::of(const RowRef& line) {
    // Any flag but "n" lets a product be used.
    const auto use = [](const std::optional<Value>& useflag) {
        if (!useflag) return Use::missing;
        return useflag->as_text() == "n" ? Use::suspended : Use::in_use;
    };
    if (line.number() < vouched_before_) return Use::in_use;
    // The vouched line may lie one past the last, when every line passed; `first_unusable_` then
    // describes no line.
    if (line.number() == vouched_before_ && line.number() <= lines_.rowcount()) return use(first_unusable_);
    if (!read_) {
        // The codes are read where the lines hold them. Each line asks for its own product and is answered by its
        // place, so that no code needs looking up here.
        const std::size_t column = lines_.column_number("product_id");
        const auto count = static_cast<std::size_t>(lines_.rowcount());
        // Places count from 0 and the store's rows from 1.
        const SentRowsRef codes(count, 1, [this, column](std::size_t line, std::size_t /*key*/) -> const Value& {
            return lines_.cell(static_cast<int>(line) + 1, column);
        });
        const LookUp products{.table = "Tproduct", .keys = {{"product_id"}}, .columns = {"useflag"}};
        // A NULL flag is distinct from 'n' and so counts as usable, where `<>` would yield NULL.
        all_in_use_ = all_found(sqlca_, products, codes, "t.useflag is distinct from 'n'");
        if (!all_in_use_) {
            flags_.assign(count, std::nullopt);
            look_up_rows(sqlca_, products, codes,
                         [this](std::size_t line, Record& product) { flags_[line] = std::move(product.front()); });
        }
        // Set last, so that a look-up that throws is tried again by the next call. Once set, the
        // answer is not refreshed when lines change.
        read_ = true;
    }
    if (all_in_use_) return Use::in_use;
    const auto row = static_cast<std::size_t>(line.number());
    // A line added after the flags were read has no entry and is reported as missing.
    if (row < 1 || row > flags_.size()) return Use::missing;
    return use(flags_[row - 1]);
}

}  // namespace stockbook
