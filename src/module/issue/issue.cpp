/*
 * Supplies the rules by which a goods issue is filled, totalled and posted, and the table that
 * describes its windows. Dialog answers arrive through handlers set in the constructor: picked
 * orders become lines, and a picked price goes to the current line. Stock changes are not made
 * when posting or reversal is called; each hands back a step that does the work once it is run.
 * The table ties these rules to the database table, key and window names that the shared code
 * reads.
 */
#include "module/issue/issue.h"

#include "module/document/outgoing_document.h"
#include "module/issue/order_copy.h"

namespace stockbook {
namespace {

class Issue final : public OutgoingDocument {
public:
    // The handlers set here hold `this`, so the object must stay alive and in place for as long as
    // dw_master or dw_product can raise them.
    explicit Issue(const DocumentParts& parts) : OutgoingDocument(parts, "出库数量不能为零或负数!", Decimal(0)) {
        dw_master.ue_iorderselected = [this](d_dw_ancestor& orders, d_dw_ancestor& order_lines) {
            copy_orders(host, {orders, order_lines}, {dw_master, dw_product});
            // Copying orders adds lines and quantities, so the total is written again afterwards.
            write_total();
        };
        // Of the windows described below, only the audit sets takes_sale_price. Without the
        // handler, raising ue_priceselected does nothing.
        if (window.takes_sale_price) dw_product.ue_priceselected = std::bind_front(&Issue::ue_priceselected, this);
    }

    std::vector<StockStep> posting() override {
        return {{{"更新库存失败！"}, [this] { of_update_depot(); }}};
    }
    std::vector<StockStep> reversal() override {
        return {{{"删除库存失败！"}, [this] { of_delete_depot(); }}};
    }

    // The lines' total less what the orders' rebate takes off.
    Value amount() const override {
        const auto rebate_amt = header()["rebate_amt"].decimal();
        const auto total = Document::amount().decimal();
        // The amount is NULL as soon as either figure is NULL, so an unknown part is not passed
        // off as zero.
        return rebate_amt && total ? Value(*rebate_amt + *total) : Value();
    }

private:
    void fill_new_header(const RowRef& header) override {
        header.set("depart_id", host.globals().gs_depart_id);
        header.set("outputdate", host.gd_get_today());
    }

    void ue_priceselected(d_dw_ancestor& dialog) {
        // Row numbers start at 1, so a lower one means there is no current line to take the price.
        if (dw_product.getrow() < 1) return;
        // Each chosen row writes to the same current line, so with several selected the last one's
        // price remains.
        for (const RowRef& chosen : dialog.selected_rows()) dw_product.current().copy(chosen, {"price"});
    }

    void of_update_depot() {
        take_lines_out(header()["depart_id"].text() + "负库存出库",
                       [](const RowRef& /*line*/) { return "库存数量不足！"; });
    }

    void of_delete_depot() { give_lines_back("出库单作废后，库存数量为负！"); }
};

}  // namespace

// make_module_window finds the windows by the names given here, and the list window builds its
// lookup from table and key, so these texts must match the database and the names that callers
// open. Entry and audit share one header object, while maintenance has its own.
const DocumentKind issue{
    .noun = "出库单",
    .module = "output",
    .table = "Toutput",
    .key = "output_id",
    .prefix = "KO",
    .line_object = "d_output_product",
    .save_question = "保存当前出库单？",
    .depot_columns = {"depot_id"},
    .price_dialog = "w_saleprice_select",
    .price_right = "customerprice",
    .repeated_line_ending = "行数据并入同一行！",
    .make_rules = make_rules<Issue>,
    .entry{
        .name = "w_output_input",
        .title = "出库单录入(添加明细请按鼠标右键或F2)",
        .tag = "出库单录入",
        .header_object = "d_output_input",
        .tooltips{
            .cb_pre = "查看上一张出库单",
            .cb_next = "查看下一张出库单",
            .cb_print = "打印当前出库单",
            .cb_check = "自动减去库存",
            .cb_add = "自动保存当前出库单并新增一张出库单",
        },
    },
    .audit{
        .name = "w_output_check",
        .title = "出库单审核(添加明细请按鼠标右键或F2)",
        .tag = "出库单审核",
        .header_object = "d_output_input",
        .tooltips{
            .cb_pre = "查看上一张出库单",
            .cb_next = "查看下一张出库单",
            .cb_print = "打印当前出库单",
            .cb_check = "自动减去当前库存",
            .cb_save = "",
        },
        .takes_sale_price = true,
    },
    .maintenance{
        .name = "w_output_delete",
        .title = "出库单查看及修改(添加明细请按鼠标右键或F2)",
        .tag = "出库单查询及修改",
        .header_object = "d_output_delete",
        .tooltips{
            .cb_pre = "查看上一张出库单",
            .cb_next = "查看下一张出库单",
            .cb_delete = "自动恢复库存数量并加权成本价",
            .cb_red = "反审核后，自动恢复库存并加权成本价",
            .cb_print = "打印当前出库单",
            .cb_check = "自动减去库存",
        },
        .numbers_new_lines = false,
    },
    .list{
        .name = "w_output_list",
        .title = "出库单综合查询",
        .tag = "出库单查询及修改",
        .grid_object = "d_output_list",
        .distinct_object = "d_output_list_distinct",
        .view_tooltip = "查看选定出库单",
        .no_document_notice = "请先查询出库单！",
    },
};

}  // namespace stockbook
