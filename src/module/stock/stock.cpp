/*
 * Works out what postings do to stock rows, either in memory within a pass or by statements over a
 * document's stored lines. In a pass, post reads a stretch of rows, runs a callback that changes
 * them through calls such as add, take_out and reverse, and hands the result to the table to
 * write. The stored variants let the database do this work under a savepoint, and look for a
 * refused line when fewer lines were posted than expected. Both ways refuse with the same texts.
 * Rows read ahead serve a later pass while the database's content mark is unchanged.
 */
#include "module/stock/stock.h"

#include <algorithm>
#include <cassert>

namespace stockbook {
namespace {

constexpr std::string_view no_figures = "数量或价格为空，无法计算库存";
constexpr std::string_view no_qty = "库存数量为空，无法计算库存";
constexpr std::string_view too_many_digits = "库存数量的位数过多，无法精确计算";

constexpr std::string_view shortage_notice = "库存数量不足！";

std::string out_of_calendar(const Value& product_id) {
    return "产品 " + product_id.text() + " 的有效期超出了日期的范围";
}

std::string no_row(const Value& product_id, const Value& batchno) {
    return "库存中没有产品 " + product_id.text() + " 的批次 " + batchno.text();
}

}  // namespace

std::vector<std::optional<StockFigures>> Stock::read_ahead(std::span<const StockKey> keys) {
    std::vector<std::optional<StockFigures>> found(keys.size());
    std::vector<Value> row_ids(keys.size());
    table_.find_all(keys, [&](std::size_t place, StockFigures figures, Value row_id) {
        found[place] = figures;
        row_ids[place] = std::move(row_id);
    });
    // Taken after the statement, the mark is that of the content that it read.
    const auto mark = host_.sqlca().connection().content_mark();
    const bool first = !ahead_;
    if (first) ahead_.emplace();
    // A missing or differing mark means the readings cannot be vouched for as one state, so all
    // are dropped. The emptied mark then differs from any later one, which keeps read-ahead
    // unusable until ahead_ is reset. The caller still gets the figures just read.
    if (!mark || (!first && ahead_->mark != mark)) {
        ahead_->mark.reset();
        ahead_->rows.clear();
        return found;
    }
    ahead_->mark = mark;
    ahead_->rows.reserve(ahead_->rows.size() + keys.size());
    for (std::size_t each = 0; each < keys.size(); ++each) {
        // Keys without a row are kept too, with empty figures, so a pass can also learn from here
        // that a row does not exist.
        ahead_->rows.push_back({keys[each], found[each], std::move(row_ids[each])});
    }
    return found;
}

void Stock::post(const std::vector<StockKey>& keys, const std::function<void(std::size_t line)>& post_line) {
    const std::size_t stretch = read_ahead_holds() ? keys.size() : rows_a_stretch;
    for (std::size_t first = 0; first < keys.size(); first += stretch) {
        // The last stretch may be shorter: 5 keys in stretches of 2 go as 2, 2 and 1.
        const std::size_t count = std::min(stretch, keys.size() - first);
        read(std::span(keys).subspan(first, count));
        for (std::size_t line = first; line < first + count; ++line) {
            // The pass numbers its lines from the start of the stretch, not of the document.
            pass_.at_line(line - first);
            post_line(line);
        }
        table_.write(pass_.finish());
    }
    // With no keys the loop does not run and read resets nothing, so the rows read ahead are
    // dropped here as well.
    ahead_.reset();
}

void Stock::read(std::span<const StockKey> keys) {
    const std::span<PassRow> rows = pass_.start(keys);
    // A failed take_read_ahead has written nothing into the rows, so the table reads them all
    // afresh.
    if (!take_read_ahead(rows)) table_.read(rows);
    ahead_.reset();
}

// Under the lock, a mark equal to that of the reading ahead shows the rows as they are now.
bool Stock::read_ahead_holds() const {
    // An absent mark has to fail before the comparison, since two absent marks would compare
    // equal.
    return ahead_ && ahead_->mark && host_.sqlca().connection().content_mark() == ahead_->mark;
}

// Mostly the pass has the rows of one reading ahead, in its order.
bool Stock::take_read_ahead(std::span<PassRow> rows) {
    if (!read_ahead_holds()) return false;
    const std::vector<ReadRow>& read = ahead_->rows;
    const auto in_order = [&] {
        for (std::size_t each = 0; each < rows.size(); ++each) {
            if (!SameStockKey()(rows[each].key, read[each].key)) return false;
        }
        return true;
    };
    std::vector<const ReadRow*> taken;
    taken.reserve(rows.size());
    // The sizes are compared first because in_order indexes both lists by the same place. Reading
    // ahead A, B, A gives three entries for the pass's two rows, so that case goes through the
    // map.
    if (read.size() == rows.size() && in_order()) {
        for (const ReadRow& row : read) taken.push_back(&row);
    } else {
        StockKeyMap<const ReadRow*> latest;
        latest.reserve(read.size());
        // Overwriting lets the later reading of a repeated key win.
        for (const ReadRow& row : read) latest.insert_or_assign(row.key, &row);
        for (const PassRow& row : rows) {
            const auto found = latest.find(row.key);
            // One row that was not read ahead fails the whole attempt, before any row has been
            // filled in.
            if (found == latest.end()) return false;
            taken.push_back(found->second);
        }
    }
    for (std::size_t each = 0; each < rows.size(); ++each) {
        rows[each].figures = taken[each]->figures;
        rows[each].row_id = taken[each]->row_id;
    }
    return true;
}

std::optional<StockFigures> Stock::figures(const StockKey& key) {
    const PassRow& held = pass_.row(key);
    assert(held.was_read && "a pass works only on the rows that it has read under the lock");
    return held.figures;
}

// Once a line has made the row, the next line with the same key is weighed into it: 10 at 2 and
// then 10 at 4 leave 20 at 3.
void Stock::add(const StockKey& key, Holding incoming, const Origin& origin) {
    PassRow& held = pass_.row(key);
    assert(held.was_read && "a pass works only on the rows that it has read under the lock");
    if (held.figures) {
        weigh_in(held, incoming);
    } else {
        make(held, incoming, origin);
    }
}

// Unlike add, this does not require the row to have been read, as the batch may have been drawn
// after the pass started. A row that the pass already holds with figures is refused by make.
void Stock::open_batch(const StockKey& key, Holding incoming, const Origin& origin) {
    make(pass_.row(key), incoming, origin);
}

Value Stock::take_out(const StockKey& key, Holding outgoing, const Origin& origin, const Shortage& shortage) {
    const bool may_go_negative = host_.globals().gb_allow_nill;
    PassRow& held = pass_.row(key);
    assert(held.was_read && "a pass works only on the rows that it has read under the lock");
    if (!held.figures) {
        if (!may_go_negative) throw StepFailure(shortage.no_row_notice(), shortage.cursor);
        // The missing row starts below zero: taking out 5 at 3 makes a row of -5 at 3 and returns
        // 3 as the cost.
        make(held, outgoing.reversed(), origin);
        return outgoing.price;
    }
    // Taking out leaves the cost alone: 10 at 3 less 4 is 6 at 3. The outgoing price plays no part
    // once the row exists.
    const Decimal left = sum(held.figures->qty, -outgoing.qty);
    if (left < 0 && !may_go_negative) throw StepFailure(std::string(shortage_notice), shortage.cursor);
    held.figures->qty = left;
    // Widening keeps the greater change, so a row made earlier in this pass is still written as a
    // new one.
    held.widen(Change::qty);
    return held.figures->price;
}

// The correction comes with its quantity already negated. Undoing 10 at 4 in a row of 20 at 3
// weighs in -10 at 4, which leaves (60 - 40) / 10, or 10 at 2.
void Stock::reverse(const StockKey& key, Holding correction, std::string_view negative_notice) {
    PassRow& held = pass_.row(key);
    assert(held.was_read && "a pass works only on the rows that it has read under the lock");
    if (!held.figures) fail(no_row(key.product_id, key.batchno));
    if (sum(held.figures->qty, correction.qty) < 0 && !host_.globals().gb_allow_nill) {
        throw StepFailure(std::string(negative_notice));
    }
    weigh_in(held, correction);
}

void Stock::replace(const StockKey& key, Holding counted, const Origin& origin) {
    PassRow& held = pass_.row(key);
    assert(held.was_read && held.figures && "a count replaces only a row that was read under the lock and exists");
    held.figures = {counted.qty, counted.price};
    held.product_no = origin.product_no;
    held.validday_date = expiry(key, origin);
    held.widen(Change::all);
}

Holding Stock::holding(const Value& qty, const Value& price) {
    if (!qty.decimal() || !price.decimal()) fail(std::string(no_figures));
    return {*qty.decimal(), *price.decimal()};
}

// A posting seldom meets a rule that refuses a line, so it writes first, every statement leaving the refused lines'
// rows alone, and only where they met fewer lines than there are does it undo that and look for the line, so that
// the line meets its row as it was.
void Stock::post_stored(const StoredLines& lines, const MoveRules& rules, std::size_t count, const Value& remark,
                        const std::function<Shortage(const Value& serial_no)>& shortage,
                        std::string_view negative_notice) {
    Transaction& sqlca = host_.sqlca();
    sqlca.execute("savepoint stored_lines");
    auto done = static_cast<std::size_t>(table_.move(lines, rules, host_.globals().gi_price_num));
    // Rows are made just for the shortfall: if move posts 3 of 5 lines, make_missing has to
    // account for the other 2, or everything is rolled back.
    if (done < count && rules.makes_rows) done += static_cast<std::size_t>(table_.make_missing(lines, rules, remark));
    if (done == count) return;
    sqlca.execute("rollback to savepoint stored_lines");
    if (const auto refused = table_.first_refused(lines, rules)) refuse(*refused, negative_notice, shortage);
    table_.expect(done, count);
}

void Stock::add_stored(const StoredLines& lines, std::size_t count, const Value& remark, bool with_origin) {
    post_stored(lines, {.makes_rows = true, .made_with_origin = with_origin}, count, remark, {});
}

void Stock::take_out_stored(const StoredLines& lines, std::size_t count, const Value& remark,
                            const std::function<Shortage(const Value& serial_no)>& shortage) {
    const bool may_go_negative = host_.globals().gb_allow_nill;
    // One setting drives two opposite rules: either missing rows may be made below zero, or the
    // quantity is held at zero or more. Without weighing, the row keeps its cost, as in take_out.
    post_stored(lines,
                {.makes_rows = may_go_negative,
                 .made_with_origin = true,
                 .keeps_above_zero = !may_go_negative,
                 .weighs = false},
                count, remark, shortage);
}

std::optional<RefusedLine> Stock::replace_stored(const StoredLines& lines, std::size_t count, const Value& remark,
                                                 bool books_first) {
    Transaction& sqlca = host_.sqlca();
    sqlca.execute("savepoint stored_lines");
    auto done = static_cast<std::size_t>(table_.replace_counted(lines));
    if (done < count) done += static_cast<std::size_t>(table_.make_counted(lines, remark));
    if (done == count) return {};
    sqlca.execute("rollback to savepoint stored_lines");
    auto refused = books_first ? table_.first_off_the_books(lines, 1) : std::nullopt;
    if (!refused) refused = table_.first_miscounted(lines);
    // Differing book figures are returned for the caller to handle, after the rollback has undone
    // the replacements. Other reasons throw.
    if (refused && (refused->reason == Refused::other_qty || refused->reason == Refused::other_cost)) return refused;
    if (refused) refuse(*refused, {});
    table_.expect(done, count);
    return {};
}

void Stock::reverse_stored(const StoredLines& lines, std::size_t count, std::string_view negative_notice) {
    post_stored(lines, {.keeps_above_zero = !host_.globals().gb_allow_nill}, count, {}, {}, negative_notice);
}

// Each path throws. A given shortage callback marks a taking out and supplies the clerk's notice
// and cursor; without one, the general text or negative_notice is used.
void Stock::refuse(const RefusedLine& line, std::string_view negative_notice,
                   const std::function<Shortage(const Value& serial_no)>& shortage) {
    switch (line.reason) {
        case Refused::no_line_figures:
        case Refused::no_row_price: fail(std::string(no_figures));
        case Refused::no_row:
            if (shortage) {
                const Shortage told = shortage(line.serial_no);
                throw StepFailure(told.no_row_notice(), told.cursor);
            }
            fail(no_row(line.product_id, line.batchno));
        case Refused::bad_expiry: fail(out_of_calendar(line.product_id));
        case Refused::no_row_qty: fail(std::string(no_qty));
        case Refused::too_many_digits: fail(std::string(too_many_digits));
        case Refused::other_qty:
        // replace_stored returns these two reasons itself, so reaching them here counts as an
        // unknown rule.
        case Refused::other_cost: break;
        case Refused::below_zero:
            if (shortage) throw StepFailure(std::string(shortage_notice), shortage(line.serial_no).cursor);
            throw StepFailure(std::string(negative_notice));
    }
    throw DatabaseError("库存的规则无法识别");
}

// The reason goes to the status line, and the exception carries no text of its own.
void Stock::fail(std::string reason) {
    host_.desktop().status(std::move(reason));
    throw StepFailure();
}

// A quantity in the books is exact, or it is not written.
Decimal Stock::sum(const std::optional<Decimal>& held, Decimal change) {
    // A NULL quantity is refused rather than counted as 0.
    if (!held) fail(std::string(no_qty));
    const auto total = exact_sum(*held, change);
    if (!total) fail(std::string(too_many_digits));
    return *total;
}

void Stock::weigh_in(PassRow& held, Holding incoming) {
    const Decimal qty = sum(held.figures->qty, incoming.qty);
    // Just the price is taken from weighed_in, because the quantity has to come from the exact
    // sum. With two decimals, 1 at 1 and 2 at 2 give 5 / 3, stored as 1.67.
    const Decimal price =
        weighed_in(holding(held.figures->qty, held.figures->price), incoming, host_.globals().gi_price_num).price;
    held.figures = {qty, price};
    held.widen(Change::qty_and_price);
}

// A row that already exists cannot be made; the database would refuse it just the same.
void Stock::make(PassRow& row, Holding figures, const Origin& origin) {
    if (row.figures || row.change == Change::made) {
        throw DatabaseError("库存中已有产品 " + row.key.product_id.text() + " 的批次 " + row.key.batchno.text());
    }
    row.figures = {figures.qty, figures.price};
    row.product_no = origin.product_no;
    row.validday_date = expiry(row.key, origin);
    row.remark = origin.remark;
    row.widen(Change::made);
}

Value Stock::expiry(const StockKey& key, const Origin& origin) {
    if (!origin.product_date) return {};
    // Held by reference, so that the first line needing an expiry fills the pass's own map for all
    // its products, and later lines find it there.
    auto& shelf_lives = pass_.shelf_lives();
    if (!shelf_lives) shelf_lives = table_.shelf_lives(pass_.products());
    const auto known = shelf_lives->find(key.product_id.text());
    const Value shelf_life_value =
        known != shelf_lives->end()
            ? known->second
            : host_.sqlca().select_value("select valid_day from Tproduct where product_id = ?", {key.product_id});
    const auto shelf_life = shelf_life_value.integer();
    // Without a shelf life the row gets no expiry. With one of 30 days, goods produced on the 1st
    // expire on the 31st.
    if (!shelf_life) return {};
    const auto last_day = origin.product_date->plus_days(*shelf_life);
    if (!last_day) fail(out_of_calendar(key.product_id));
    return DateTime{*last_day};
}

}  // namespace stockbook
