/*
 * Moves goods from one depot to another. Posting takes the lines out of the source depot and then
 * adds them to the destination at the transfer price; reversal gives them back to the source and
 * then withdraws them from the destination. Both directions find the destination's rows through
 * destination_rows(), so a reversal meets the rows that the posting wrote. On the destination side
 * each direction has two paths, one that handles the stored lines in a single call and one that
 * goes line by line.
 */
#include "module/transfer/transfer.h"

#include "module/document/outgoing_document.h"

namespace stockbook {
namespace {

class Transfer final : public OutgoingDocument {
public:
    explicit Transfer(const DocumentParts& parts) : OutgoingDocument(parts, "调拨数量不能为零或负数!", {}) {}

    void checkmaster() override {
        require_in_header("sdepot_id", "调出仓库不能为空!");
        require_in_header("ddepot_id", "调入仓库不能为空!");
        // Compared only after both depots are known to be filled in, so two empty fields are
        // reported as missing and not as equal. The refusal points at the destination field.
        if (depot() == destination()) throw Refusal("调入仓库不能与调出仓库相同!", in_header("ddepot_id"));
        require_usable_depots();
        require_in_header("duty_person", "业务员不能为空!");
    }

    std::vector<StockStep> posting() override {
        // The source comes first, so a shortage there is met before the destination is touched.
        // Each step carries its own failure text, which tells the clerk which depot was the
        // trouble.
        return {{{"更新调出仓库库存失败！"}, [this] { of_update_sdepot(); }},
                {{"更新调入仓库库存失败！"}, [this] { of_update_ddepot(); }}};
    }

    std::vector<StockStep> reversal() override {
        return {{{"删除调出仓库库存失败！"}, [this] { of_delete_sdepot(); }},
                {{"删除调入仓库库存失败！"}, [this] { of_delete_ddepot(); }}};
    }

private:
    Value destination() const { return header()["ddepot_id"]; }

    // A new sheet is dated today.
    void fill_new_header(const RowRef& header) override { header.set("movedate", host.gd_get_today()); }

    // The mark is kept per product: 0 means that its stock lies in one pooled row per depot
    // instead of in separate batches.
    bool is_pooled(const RowRef& line) const { return aboutprice(line).as_text() == "0"; }

    // Any other batch keeps its number in the destination.
    std::function<StockKey(const RowRef& line)> destination_rows() const {
        // The destination is read once, when the function is made, and every line then uses that
        // value. Two lines of one pooled product therefore lead to the same row, even if their
        // batch numbers differ. The function also holds this, so it must not outlive the document.
        return [this, depot_id = destination()](const RowRef& line) {
            return StockKey{depot_id, is_pooled(line) ? Value(pooled_batch) : batchno(line), product_id(line)};
        };
    }

    void of_update_sdepot() {
        // The first text is for stock that would fall below zero, the second for a line whose
        // goods the source does not hold. The second is built per line because it names the
        // product.
        take_lines_out("调拨到" + destination().text() + "仓库，产生负库存",
                       [this](const RowRef& line) { return "产品 " + product_id(line).text() + "在库存不存在！"; });
    }

    // The transfer price, and not the source's cost, is what the goods cost the destination.
    void of_update_ddepot() {
        // A pooled row gathers goods from several deliveries, so it gets only this remark, while a
        // batch row also gets the line's product number and date.
        const Origin pooled_origin{depot().text() + "仓库，调入"};
        // Taken when the lines can be posted as they are stored. The batch rule passed along has
        // to match destination_rows(), or the two paths would fill different rows.
        if (posts_stored_lines(destination_rows())) {
            return stock.add_stored(stored_lines(destination(), LineBatch::pooled_unless_by_batch),
                                    static_cast<std::size_t>(dw_product.rowcount()), pooled_origin.remark, true);
        }
        post_lines(destination_rows(), [&](const RowRef& line, const StockKey& row) {
            // A line of 5 at a transfer price of 12 goes in as 5 at 12, whatever the goods cost in
            // the source depot.
            stock.add(row, stock.holding(qty(line), price(line)),
                      is_pooled(line) ? pooled_origin
                                      : Origin{pooled_origin.remark, product_no(line), product_date(line).date()});
        });
    }

    void of_delete_sdepot() { give_lines_back("调拨单作废后，调出仓库库存数量为负！"); }

    void of_delete_ddepot() {
        // The destination may have passed the goods on since the posting, in which case taking
        // them back would leave less than nothing. Both paths use the same text for that.
        constexpr std::string_view negative_notice = "调拨单作废后，调入库存数量为负！";
        if (posts_stored_lines(destination_rows())) {
            // Uses the same depot and batch rule as of_update_ddepot(); only the direction
            // differs, which taken_back marks.
            StoredLines lines = stored_lines(destination(), LineBatch::pooled_unless_by_batch);
            lines.taken_back = true;
            return stock.reverse_stored(lines, static_cast<std::size_t>(dw_product.rowcount()), negative_notice);
        }
        post_lines(destination_rows(), [&](const RowRef& line, const StockKey& row) {
            // Withdraws the line's own quantity and price, the same holding that the posting
            // added: 5 at 12 goes out as 5 at 12, not at the cost the row has reached since.
            stock.reverse(row, stock.holding(qty(line), price(line)).reversed(), negative_notice);
        });
    }
};

}  // namespace

// Ties the rules above to the tables, forms and texts of the four windows. Members not named here
// keep their defaults; unlike the stock-take's entry, this one does not switch reversible off, in
// keeping with reversal() above. Designated initializers must stay in the order in which the
// struct declares its members.
const DocumentKind transfer{
    .noun = "调拨单",
    .module = "move",
    .table = "Tmove",
    .key = "move_id",
    .prefix = "KD",
    .line_object = "d_move_product",
    .save_question = "保存当前调拨单？",
    .depot_columns = {"sdepot_id", "ddepot_id"},
    .price_dialog = "w_saleprice_select",
    .price_right = "customerprice",
    .make_rules = make_rules<Transfer>,
    .entry{
        .name = "w_move_input",
        .title = "调拨单录入(添加明细请按鼠标右键或F2)",
        .tag = "调拨单录入",
        .header_object = "d_move_input",
        .tooltips{
            .cb_pre = "查看上一张调拨单",
            .cb_next = "查看下一张调拨单",
            .cb_print = "打印当前调拨单",
            .cb_product = "查看或录入产品资料",
            .cb_check = "自动减去调出仓库库存，增加调入仓库库存并加权成本价",
            .cb_add = "自动保存当前调拨单并新增一张调拨单",
        },
    },
    .audit{
        .name = "w_move_check",
        .title = "调拨单审核(添加明细请按鼠标右键或F2)",
        .tag = "调拨单审核",
        .header_object = "d_move_input",
        .tooltips{
            .cb_pre = "查看上一张调拨单",
            .cb_next = "查看下一张调拨单",
            .cb_print = "打印当前调拨单",
            .cb_product = "查看或录入产品资料",
            .cb_check = "自动减去调出仓库库存，增加调入仓库库存并加权调入仓库成本价",
        },
        .print_picture = "VCRnext!",
    },
    .maintenance{
        .name = "w_move_delete",
        .title = "调拨单查看及修改(添加明细请按鼠标右键或F2)",
        .tag = "调拨单查询",
        .header_object = "d_move_delete",
        .tooltips{
            .cb_pre = "查看上一张调拨单",
            .cb_next = "查看下一张调拨单",
            .cb_delete = "自动减去调入仓库库存并加权成本价，增加调出仓库库存并加权成本价",
            .cb_red = "反审核后，自动增加调出仓库库存并加权成本价，减去调入仓库库存并加权成本价",
            .cb_print = "打印当前调拨单",
            .cb_check = "自动减去调出仓库库存，增加调入仓库库存并加权成本价",
        },
    },
    .list{
        .name = "w_move_list",
        .title = "调拨单综合查询",
        .tag = "调拨单查询",
        .grid_object = "d_move_list",
        .distinct_object = "d_move_list_distinct",
        .view_tooltip = "查看选定调拨单",
        .no_document_notice = "请先查询调拨单！",
    },
};

}  // namespace stockbook
