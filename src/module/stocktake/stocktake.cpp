#include "module/stocktake/stocktake.h"

#include "module/document/document.h"
#include "module/stocktake/period.h"
#include "platform/text.h"

namespace stockbook {
namespace {

std::string not_started_notice(const Value& depot_id) {
    return depot_id.text() + " 仓库盘点未开始！";
}

// "2013年04月13日盘点"
Value remark_for(const Value& start_date) {
    const auto start = start_date.date();
    if (!start) return {};
    const std::string day = start->text();
    return day.substr(0, 4) + "年" + day.substr(5, 2) + "月" + day.substr(8, 2) + "日盘点";
}

class StockTake final : public Document {
public:
    explicit StockTake(const DocumentParts& parts) : Document(parts) {
        dw_product.ue_productselected = std::bind_front(&StockTake::ue_productselected, this);
    }

    void checkmaster() override {
        require_in_header("depot_id", "仓库不能为空!");
        const auto period = read_period(host, depot());
        if (!period || period->ended()) throw Refusal(not_started_notice(depot()), in_header("depot_id"));
        require_in_header("duty_person", "业务员不能为空!");
    }

    // Anything shorter than a batch number is a placeholder.
    void of_update_batchno() override {
        for (const RowRef& line : dw_product.rows()) {
            if (text_width(line["batchno"].text()) >= std::ssize(pooled_batch)) continue;
            line.set("batchno", std::to_string(line.number()));
        }
    }

    // A sheet must not slip into a period between the end's count of unaudited sheets and its COMMIT.
    bool saves_under_lock() const override { return true; }

    void lock_depots() override {
        const auto period = lock_period(host, depot());
        if (!period || period->ended()) {
            host.desktop().status(not_started_notice(depot()));
            throw StepFailure();
        }
        // The sheet may have been begun, or given this depot, before the period was started.
        if (!filed_as_stored()) file_under(period);
    }

    // Each line meets its row as the lines before it leave it, just as the posting will.
    void confirm_posting() override {
        const Value depot_id = depot();
        stock.forget_read_ahead();
        shows_stored_ = shows_stored_lines(stored_row(depot_id));
        if (shows_stored_) return confirm_stored(depot_id);
        if (refused_alike_under_lock()) return;
        std::vector<StockKey> keys;
        keys.reserve(static_cast<std::size_t>(dw_product.rowcount()));
        for (const RowRef& line : dw_product.rows()) keys.push_back(counted_row(depot_id, line, has_book_stock(line)));
        // Lines that count one row share the figures of its first line: as read, until a line has counted them.
        const std::vector<std::size_t> first = first_of_each_row(keys);
        std::vector<std::optional<std::optional<StockFigures>>> counted(keys.size());
        for (int next = 1; next <= dw_product.rowcount();) {
            const auto from = static_cast<std::size_t>(next) - 1;
            const auto read = stock.read_ahead(std::span(keys).subspan(from));
            for (std::size_t each = 0; each < read.size(); ++each) {
                const RowRef line = dw_product.row(next++);
                const bool book_stock = has_book_stock(line);
                if (!opens_batch(line, book_stock)) {
                    auto& held = counted[first[from + each]];
                    if (!held) held = read[each];
                    compare_with_stock(line, *held);
                    held = StockFigures{realqty(line).decimal(), nprice(line).decimal()};
                }
                if (book_stock) continue;
                if (!host.desktop().confirm(product_id(line).text() + " 产品在库存中不存在，是否继续？")) {
                    throw StepFailure();
                }
                // What was read ahead is as old as the question; the rows that earlier lines counted stay as counted.
                break;
            }
        }
    }

    // Where every line names a row of its own and is stored as it stands, the database finds the first line whose book
    // figures differ, and only the lines before it are asked about, just as above. Where every line has book stock no
    // question is asked, and the posting looks for that line first under the lock, should a count be refused there.
    void confirm_stored(const Value& depot_id) {
        books_checked_ =
            !std::ranges::all_of(dw_product.rows(), [this](const RowRef& line) { return has_book_stock(line); });
        if (!books_checked_) return;
        const StoredLines lines = stored_lines(depot_id, LineBatch::counted);
        for (int next = 1; next <= dw_product.rowcount();) {
            const auto refused = stock.first_off_the_books(lines, next);
            const int stop = refused ? static_cast<int>(*refused->serial_no.integer()) : dw_product.rowcount() + 1;
            while (next < stop && has_book_stock(dw_product.row(next))) ++next;
            if (next == stop) {
                if (refused) refuse_count(dw_product.row(stop), refused->reason);
                return;
            }
            const RowRef line = dw_product.row(next++);
            if (!host.desktop().confirm(product_id(line).text() + " 产品在库存中不存在，是否继续？")) {
                throw StepFailure();
            }
        }
    }

    // Where no line can be asked about, the posting holds each line against its row under the lock as the lines before
    // it leave the row, just as the reading ahead does, and so refuses the same line; the rows are then read once,
    // under the lock. Nothing may come before that refusal there: the sheet is stored and filed as it stands, and no
    // line's count or expiry can be refused first.
    bool refused_alike_under_lock() const {
        if (!filed_as_stored()) return false;
        return std::ranges::all_of(dw_product.rows(), [this](const RowRef& line) {
            return has_book_stock(line) && product_date(line).is_null() && realqty(line).decimal() &&
                   nprice(line).decimal();
        });
    }

    std::vector<StockStep> posting() override {
        return {{{"更新库存失败！"}, [this] { of_update_depot(); }}};
    }

private:
    // Whether the sheet is stored, under the depot and the period that it shows.
    bool filed_as_stored() const {
        const int row = dw_master.getrow();
        return !dw_master.is_new(row) && dw_master.stored(row, "depot_id") == depot() &&
               dw_master.stored(row, "check_serial") == header()["check_serial"];
    }

    void file_under(const std::optional<Period>& period) const {
        header().set("check_serial", period ? period->check_serial : Value());
        header().set("start_date", period ? period->start_date : Value());
    }

    void fill_new_header(const RowRef& /*header*/) override {
        const auto period = look_up_period(host, depot());
        if (period && period->ended()) host.desktop().notice("当前仓库盘点未开始！");
        file_under(period);
    }

    Verdict depot_typed(const std::string& code) override {
        const auto period = look_up_period(host, code);
        if (period && period->ended()) {
            host.desktop().notice(not_started_notice(code));
            return Verdict::reject;
        }
        file_under(period);
        return Verdict::accept;
    }

    static void clear_book_figures(const RowRef& line) {
        line.set("batchno", std::to_string(line.number()));
        line.set("accountqty", Decimal(0));
        line.set("oprice", Decimal(0));
    }

    void fill_new_line(const RowRef& line) override {
        clear_book_figures(line);
        line.set("nprice", Decimal(0));
    }

    // Even the same product starts afresh: its batch would else be left on the line at the guide price.
    void product_accepted(const RowRef& line, const Product& product, bool /*replaces_another*/) override {
        clear_book_figures(line);
        line.set("product_no", {});
        line.set("product_date", {});
        line.set("bprice", product.bprice);
        line.set("nprice", product.bprice);
        const bool by_batch = product.aboutprice == "1";
        if (!by_batch) {
            const auto book = pooled_figures(product).value_or(StockFigures{0, product.bprice.decimal()});
            line.set("batchno", pooled_batch);
            set_book_figures(line, book.qty, book.price);
        }
        rework_standing_count(line);
        if (by_batch) open_batch_picker("w_checkbatchno_select", product);
    }

    void ue_productselected(d_dw_ancestor& picker) {
        place_batches(picker, [this](const RowRef& line, const RowRef& batch, const Product& product) {
            set_book_figures(line, batch["qty"], batch["price"]);
            line.set("bprice", product.bprice);
            rework_standing_count(line);
        });
    }

    static void set_book_figures(const RowRef& line, const Value& qty, const Value& cost) {
        line.set("accountqty", qty);
        line.set("oprice", cost);
        line.set("nprice", cost);
    }

    void rework_standing_count(const RowRef& line) const {
        if (!realqty(line).is_null()) work_out_amount(line);
    }

    void work_out_amount(const RowRef& line) const {
        const auto amount = difference(line);
        line.set("amt", amount ? amount->rounded(2) : Value());
    }

    Verdict figure_typed(const RowRef& line, std::string_view /*column*/) override {
        work_out_amount(line);
        return Verdict::accept;
    }

    void pack_unit_answered(const RowRef& line) override { line.set("amt", difference(line)); }

    void check_line(const RowRef& line) override {
        if (realqty(line).is_null()) {
            throw Refusal("请输入 " + product_id(line).text() + "产品的实存数量", in_line(line, realqty));
        }
        require_not_negative(line, nprice, "成本价不能为负数!");
        require_production_date(line);
    }

    // What the count adds to the value of the stock.
    std::optional<Decimal> difference(const RowRef& line) const {
        const auto counted = realqty(line).decimal();
        const auto new_cost = nprice(line).decimal();
        if (!counted || !new_cost) return {};
        return *counted * *new_cost - accountqty(line).decimal().value_or(0) * oprice(line).decimal().value_or(0);
    }

    bool has_book_stock(const RowRef& line) const { return accountqty(line).decimal().value_or(0) != 0; }

    // Goods that the books do not know get a new batch, unless their product is pooled.
    bool opens_batch(const RowRef& line, bool book_stock) const {
        return !book_stock && aboutprice(line).as_text() != "0";
    }

    // The row that a line overwrites, unless it opens a batch.
    StockKey counted_row(const Value& depot_id, const RowRef& line, bool book_stock) const {
        return {depot_id, book_stock ? batchno(line) : Value(pooled_batch), product_id(line)};
    }

    // The row that a line counts, and none where it opens a batch.
    std::function<StockKey(const RowRef& line)> stored_row(Value depot_id) const {
        return [this, depot_id = std::move(depot_id)](const RowRef& line) {
            const bool book_stock = has_book_stock(line);
            StockKey key = counted_row(depot_id, line, book_stock);
            if (opens_batch(line, book_stock)) key.batchno = {};
            return key;
        };
    }

    // A count only holds against the book figures that it was taken beside.
    void compare_with_stock(const RowRef& line, const std::optional<StockFigures>& row) const {
        const StockFigures held = row.value_or(StockFigures{0, 0});
        const Decimal book_qty = accountqty(line).decimal().value_or(0);
        if (held.qty && *held.qty != book_qty) refuse_count(line, Refused::other_qty);
        const auto book_cost = oprice(line).decimal();
        if (book_qty != 0 && held.price && book_cost && *held.price != *book_cost) {
            refuse_count(line, Refused::other_cost);
        }
    }

    [[noreturn]] void refuse_count(const RowRef& line, Refused reason) const {
        throw StepFailure(product_id(line).text().append(
                              reason == Refused::other_qty
                                  ? " 产品帐存数量与当前实际库存数量不相同！请检查所选仓库及是否重复盘点！"
                                  : " 产品原成本价与当前实际库存成本价不相同！请检查所选仓库及是否重复盘点！"),
                          in_line(line, product_id));
    }

    void of_update_depot() {
        const Value remark = remark_for(header()["start_date"]);
        // The lines on screen are as they were before the lock: no clerk can change them while a question shows.
        if (shows_stored_ && lock_header_as_read()) return replace_stored(remark);
        const auto row_of = stored_row(depot());
        post_lines(row_of,
                   [&](const RowRef& line, const StockKey& row) {
                       std::optional<StockKey> drawn;
                       std::optional<StockFigures> held;
                       const bool book_stock = has_book_stock(line);
                       if (opens_batch(line, book_stock)) {
                           drawn = row;
                           drawn->batchno = host.getbatchno(row.product_id);
                       } else {
                           held = stock.figures(row);
                           compare_with_stock(line, held);
                       }
                       const StockKey& key = drawn ? *drawn : row;
                       if (!book_stock) batchno.set(line, key.batchno);
                       const Holding counted = stock.holding(realqty(line), nprice(line));
                       const Origin origin{remark, product_no(line), product_date(line).date()};
                       if (held) {
                           stock.replace(key, counted, origin);
                       } else {
                           stock.open_batch(key, counted, origin);
                       }
                   },
                   {"batchno"});
    }

    // Where no line opens a batch of its own.
    void replace_stored(const Value& remark) {
        const auto refused =
            stock.replace_stored(stored_lines(depot(), LineBatch::counted),
                                 static_cast<std::size_t>(dw_product.rowcount()), remark, !books_checked_);
        if (refused) refuse_count(dw_product.row(static_cast<int>(*refused->serial_no.integer())), refused->reason);
        std::vector<RowRef> uncounted;
        for (const RowRef& line : dw_product.rows()) {
            if (!has_book_stock(line)) uncounted.push_back(line);
        }
        write_with_lines([this, uncounted] { pool_stored_batches(uncounted, "and coalesce(accountqty, 0) = 0"); });
    }

    // Whether the lines on screen were stored as they stand when the posting asked its questions, and whether their
    // book figures were then held against the rows.
    bool shows_stored_ = false;
    bool books_checked_ = false;
    const LineColumn accountqty{dw_product, "accountqty"};
    const LineColumn oprice{dw_product, "oprice"};
    const LineColumn realqty{dw_product, "realqty"};
    const LineColumn nprice{dw_product, "nprice"};
};

}  // namespace

const DocumentKind stocktake{
    .noun = "盘点单",
    .module = "check",
    .table = "Tcheck",
    .key = "check_id",
    .prefix = "KC",
    .line_object = "d_check_product",
    .save_question = "保存当前盘点单？",
    .depot_columns = {"depot_id"},
    .qty_column = "realqty",
    .price_column = "nprice",
    .price_dialog = "w_importprice_select",
    .price_right = "vendorprice",
    .reversible = false,
    .make_rules = make_rules<StockTake>,
    .entry{
        .name = "w_check_input",
        .title = "盘点单录入(添加明细请按鼠标右键或F2)",
        .tag = "盘点单数据录入",
        .header_object = "d_check_input",
        .tooltips{
            .cb_pre = "查看上一张盘点单",
            .cb_next = "查看下一张盘点单",
            .cb_print = "打印当前盘点单",
            .cb_check = "审核后自动更新库存数量、成本价及生产编号、有效期",
            .cb_add = "自动保存当前盘点单并新增一张盘点单",
        },
    },
    .audit{
        .name = "w_check_check",
        .title = "盘点单审核(添加明细请按鼠标右键或F2)",
        .tag = "盘点数据审核",
        .header_object = "d_check_input",
        .tooltips{
            .cb_pre = "查看上一张未审核盘点单",
            .cb_next = "查看下一张未审核盘点单",
            .cb_print = "打印当前盘点单",
            .cb_product = "查看或录入产品资料",
            .cb_check = "审核之后将更新库存数量、成本价、生产编号及有效期",
        },
    },
    .maintenance{
        .name = "w_check_delete",
        .title = "盘点单查看及修改(添加明细请按鼠标右键或F2)",
        .tag = "盘点数据查询",
        .header_object = "d_check_delete",
        .tooltips{
            .cb_pre = "查看上一张盘点单",
            .cb_next = "查看下一张盘点单",
            .cb_print = "打印当前盘点单",
            .cb_check = "审核后更新库存的数量、成本价及生产编号、有效期",
        },
    },
    .list{
        .name = "w_check_list",
        .title = "盘点单综合查询",
        .tag = "盘点数据查询",
        .grid_object = "d_check_list",
        .distinct_object = "d_check_list_distinct",
        .view_tooltip = "查看选定盘点单",
        .no_document_notice = "请先查询盘点单！",
    },
};

}  // namespace stockbook
