#include "module/stock/stock.h"

#include <cassert>

namespace stockbook {

std::optional<StockFigures> Stock::find(const StockKey& key) {
    const auto row = host_.sqlca().select_row(
        "select qty, price from Tbatch_stock where depot_id = ? and batchno = ? and product_id = ?",
        {key.depot_id, key.batchno, key.product_id});
    if (!row) return {};
    return StockFigures{(*row)[0].decimal(), (*row)[1].decimal()};
}

std::vector<std::optional<StockFigures>> Stock::find_all(const std::vector<StockKey>& keys) {
    assert(!keys.empty() && keys.size() <= at_a_time);
    static const std::string select =
        "select batchno, product_id, qty, price from Tbatch_stock where depot_id = ? and batchno in (" +
        sql_placeholders(at_a_time) + ") and product_id in (" + sql_placeholders(at_a_time) + ")";
    Record arguments(1 + 2 * at_a_time);
    arguments[0] = keys.front().depot_id;
    for (std::size_t each = 0; each < keys.size(); ++each) {
        arguments[1 + each] = keys[each].batchno;
        arguments[1 + at_a_time + each] = keys[each].product_id;
    }

    std::vector<std::optional<StockFigures>> found(keys.size());
    host_.sqlca().select(select, arguments, [&](Record& row) {
        for (std::size_t each = 0; each < keys.size(); ++each) {
            if (keys[each].product_id == row[1] && keys[each].batchno == row[0])
                found[each] = {row[2].decimal(), row[3].decimal()};
        }
    });
    return found;
}

void Stock::add(const StockKey& key, Holding incoming, const Origin& origin) {
    if (const auto held = find(key)) {
        weigh_in(key, *held, incoming);
    } else {
        open_batch(key, incoming, origin);
    }
}

void Stock::open_batch(const StockKey& key, Holding incoming, const Origin& origin) {
    host_.sqlca().execute(
        "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price, product_no, validday_date, remark) "
        "values (?, ?, ?, ?, ?, ?, ?, ?)",
        {key.depot_id, key.batchno, key.product_id, incoming.qty, incoming.price, origin.product_no,
         expiry(key, origin), origin.remark});
}

Value Stock::take_out(const StockKey& key, Holding outgoing, const Origin& origin, const Shortage& shortage) {
    const bool may_go_negative = host_.globals().gb_allow_nill;
    const auto held = find(key);
    if (!held) {
        if (!may_go_negative) throw StepFailure(shortage.no_row_notice, shortage.cursor);
        open_batch(key, outgoing.reversed(), origin);
        return outgoing.price;
    }
    const Decimal left = sum(held->qty, -outgoing.qty);
    if (left < 0 && !may_go_negative) throw StepFailure("库存数量不足！", shortage.cursor);
    host_.sqlca().execute("update Tbatch_stock set qty = ? where depot_id = ? and batchno = ? and product_id = ?",
                          {left, key.depot_id, key.batchno, key.product_id});
    return held->price;
}

void Stock::reverse(const StockKey& key, Holding correction, std::string_view negative_notice) {
    const auto held = find(key);
    if (!held) fail("库存中没有产品 " + key.product_id.text() + " 的批次 " + key.batchno.text());
    if (sum(held->qty, correction.qty) < 0 && !host_.globals().gb_allow_nill) {
        throw StepFailure(std::string(negative_notice));
    }
    weigh_in(key, *held, correction);
}

void Stock::replace(const StockKey& key, Holding counted, const Origin& origin) {
    host_.sqlca().execute(
        "update Tbatch_stock set qty = ?, price = ?, product_no = ?, validday_date = ? "
        "where depot_id = ? and batchno = ? and product_id = ?",
        {counted.qty, counted.price, origin.product_no, expiry(key, origin), key.depot_id, key.batchno,
         key.product_id});
}

Holding Stock::holding(const Value& qty, const Value& price) {
    if (!qty.decimal() || !price.decimal()) fail("数量或价格为空，无法计算库存");
    return {*qty.decimal(), *price.decimal()};
}

void Stock::fail(std::string reason) {
    host_.desktop().status(std::move(reason));
    throw StepFailure();
}

// A quantity in the books is exact, or it is not written.
Decimal Stock::sum(const std::optional<Decimal>& held, Decimal change) {
    if (!held) fail("库存数量为空，无法计算库存");
    const auto total = exact_sum(*held, change);
    if (!total) fail("库存数量的位数过多，无法精确计算");
    return *total;
}

void Stock::weigh_in(const StockKey& key, const StockFigures& held, Holding incoming) {
    const Decimal qty = sum(held.qty, incoming.qty);
    const Decimal price = weighed_in(holding(held.qty, held.price), incoming, host_.globals().gi_price_num).price;
    host_.sqlca().execute(
        "update Tbatch_stock set qty = ?, price = ? where depot_id = ? and batchno = ? and product_id = ?",
        {qty, price, key.depot_id, key.batchno, key.product_id});
}

Value Stock::expiry(const StockKey& key, const Origin& origin) {
    if (!origin.product_date) return {};
    const auto shelf_life =
        host_.sqlca().select_value("select valid_day from Tproduct where product_id = ?", {key.product_id}).integer();
    if (!shelf_life) return {};
    const auto last_day = origin.product_date->plus_days(*shelf_life);
    if (!last_day) fail("产品 " + key.product_id.text() + " 的有效期超出了日期的范围");
    return DateTime{*last_day};
}

}  // namespace stockbook
