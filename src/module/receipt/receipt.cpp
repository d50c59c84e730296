/*
 * Supplies the rules by which a goods receipt is filled, checked and posted, and the table that
 * describes its windows. A pooled product's lines go to one shared batch per depot, while a line
 * of another product opens a new batch when it is posted. Posting writes the final batch number
 * into each line, and reversal relies on it to find the stock again. Both have a shorter way that
 * works on the stored lines together, and otherwise go line by line.
 */
#include "module/receipt/receipt.h"

#include "module/document/document.h"

namespace stockbook {
namespace {

class Receipt final : public Document {
public:
    using Document::Document;

    void of_update_batchno() override {
        // Numbers the lines by position, so the third gets "3". These numbers are provisional, as
        // posting replaces them with the real batch.
        for (const RowRef& line : dw_product.rows()) line.set("batchno", std::to_string(line.number()));
    }

    std::vector<StockStep> posting() override {
        return {{{"更新库存失败！"}, [this] { of_update_depot(); }}};
    }
    std::vector<StockStep> reversal() override {
        return {{{"删除库存失败！"}, [this] { of_delete_depot(); }}};
    }

private:
    void fill_new_header(const RowRef& header) override {
        header.set("depart_id", host.globals().gs_depart_id);
        header.set("inputdate", host.gd_get_today());
    }

    // The starting values already meet the quantity and production date checks in check_line. The
    // batch number follows the same numbering as of_update_batchno.
    void fill_new_line(const RowRef& line) override {
        batchno.set(line, std::to_string(line.number()));
        qty.set(line, Decimal(1));
        product_date.set(line, host.gd_get_today().date);
    }

    // Price and guide price both start from the product's bprice, also when the product replaces
    // another, so a price typed earlier is overwritten.
    void product_accepted(const RowRef& line, const Product& product, bool /*replaces_another*/) override {
        line.set("price", product.bprice);
        line.set("bprice", product.bprice);
    }

    void check_line(const RowRef& line) override {
        // A quantity of 0 is refused, but a price of 0 is allowed.
        require_above_zero(line, qty, "入库数量不能为零或负数!");
        require_not_negative(line, price, "入库价格不能为负数!");
        require_production_date(line);
    }

    // Each line of a product that is not pooled becomes a batch of its own.
    std::optional<LineIdentity> line_identity(const RowRef& line) const override {
        return LineIdentity{LineIdentity::of(product_id(line)), {}};
    }
    // Two lines of an unpooled product end up in separate batches, so they may stand side by side.
    // Two pooled lines would meet in the same stock row.
    bool may_repeat(const RowRef& line) const override { return !is_pooled(line); }

    // The aboutprice column decides this: only the text "0" means pooled, so a line with another
    // value gets its own batch.
    bool is_pooled(const RowRef& line) const { return aboutprice(line).as_text() == "0"; }

    // A batch of its own is drawn as the line is posted.
    void of_update_depot() {
        const Value depot_id = depot();
        const Origin pooled_origin{header()["depart_id"].text() + "入库"};
        const auto row_of = [&](const RowRef& line) {
            // An unpooled line has no batch yet, so its key carries NULL until a number is drawn
            // below.
            return StockKey{depot_id, is_pooled(line) ? Value(pooled_batch) : Value(), product_id(line)};
        };
        const std::vector<RowRef> lines = dw_product.rows();
        const auto pooled = [this](const RowRef& line) { return is_pooled(line); };
        // The shorter way needs every line to be pooled, since a single unpooled line calls for a
        // number of its own. It also needs the stored lines to agree with those on screen, because
        // the batch is then written by a statement on the stored ones.
        if (std::ranges::all_of(lines, pooled) && lines_stored_as_they_stand()) {
            if (posts_stored_lines(row_of)) {
                stock.add_stored(stored_lines(depot_id, LineBatch::pooled), lines.size(), pooled_origin.remark, false);
            } else {
                post_lines(row_of, [&](const RowRef& line, const StockKey& row) {
                    stock.add(row, stock.holding(qty(line), price(line)), pooled_origin);
                });
            }
            // As the lines stand stored, one statement gives them all the pooled batch.
            return write_with_lines([this, lines] { pool_stored_batches(lines, ""); });
        }
        // Reached when at least one line is unpooled or the lines differ from what is stored. The
        // batch number changes line by line here, which is why that column is named in the last
        // argument.
        post_lines(
            row_of,
            [&](const RowRef& line, const StockKey& row) {
                const Holding incoming = stock.holding(qty(line), price(line));
                if (is_pooled(line)) {
                    batchno.set_if_different(line, row.batchno);
                    return stock.add(row, incoming, pooled_origin);
                }
                // The key from row_of has no batch for this line, so a full key is built with the
                // drawn number. The line takes that number too, or of_delete_depot could not find
                // the batch again.
                const StockKey drawn{row.depot_id, host.getbatchno(row.product_id), row.product_id};
                batchno.set(line, drawn.batchno);
                stock.open_batch(drawn, incoming, {pooled_origin.remark, product_no(line), product_date(line).date()});
            },
            {"batchno"});
    }

    void of_delete_depot() {
        const Value depot_id = depot();
        // Takes the batch from the line itself, unlike posting, as it holds the pooled or the
        // drawn number by now.
        const auto row_of = [&](const RowRef& line) { return StockKey{depot_id, batchno(line), product_id(line)}; };
        constexpr std::string_view negative_notice = "入库单作废后，库存数量为负！";
        if (posts_stored_lines(row_of)) {
            // Uses each line's own batch, in keeping with row_of above, so that both ways of
            // reversing reach the same stock rows.
            StoredLines lines = stored_lines(depot_id, LineBatch::own);
            lines.taken_back = true;
            return stock.reverse_stored(lines, static_cast<std::size_t>(dw_product.rowcount()), negative_notice);
        }
        post_lines(row_of, [&](const RowRef& line, const StockKey& row) {
            // Builds the holding from the same quantity and price as posting did and turns it
            // round, so the lines must still hold the posted figures.
            stock.reverse(row, stock.holding(qty(line), price(line)).reversed(), negative_notice);
        });
    }

    // Bound to dw_product, which the base class has set up before these members are initialized.
    const LineColumn qty{dw_product, "qty"};
    const LineColumn price{dw_product, "price"};
};

}  // namespace

// The entry name has a second use: make_module_window compares it first, to open
// ReceiptEntryWindow instead of the general entry window.
const DocumentKind receipt{
    .noun = "入库单",
    .module = "input",
    .table = "Tinput",
    .key = "input_id",
    .prefix = "KI",
    .line_object = "d_input_product",
    .save_question = "保存当前入库单？",
    .depot_columns = {"depot_id"},
    .price_dialog = "w_importprice_select",
    .price_right = "vendorprice",
    .make_rules = make_rules<Receipt>,
    .entry{
        .name = "w_input_input",
        .title = "入库单录入(添加明细请按鼠标右键或F2)",
        .tag = "入库单录入",
        .header_object = "d_input_input",
        .tooltips{
            .cb_pre = "查看上一张入库单",
            .cb_next = "查看下一张入库单",
            .cb_print = "打印当前入库单",
            .cb_check = "自动增加库存并加权成本价",
            .cb_add = "自动保存当前入库单并新增一张入库单",
        },
    },
    .audit{
        .name = "w_input_check",
        .title = "入库单审核(添加明细请按鼠标右键或F2)",
        .tag = "入库单审核",
        .header_object = "d_input_input",
        .tooltips{
            .cb_pre = "查看上一张入库单",
            .cb_next = "查看下一张入库单",
            .cb_print = "打印当前入库单",
            .cb_check = "审核后自动增加库存，并对库存成本价进行加权",
            .cb_save = "审核之前可修改",
        },
    },
    .maintenance{
        .name = "w_input_delete",
        .title = "入库单查看及修改(添加明细请按鼠标右键或F2)",
        .tag = "入库单查询及修改",
        .header_object = "d_input_delete",
        .tooltips{
            .cb_pre = "查看上一张入库单",
            .cb_next = "查看下一张入库单",
            .cb_delete = "删除后自动恢复库存，并加权成本价",
            .cb_red = "自动恢复库存，并加权成本价",
            .cb_print = "打印当前入库单",
            .cb_check = "自动增加库存并加权成本价",
        },
    },
    .list{
        .name = "w_input_list",
        .title = "入库单综合查询",
        .tag = "入库单查询及修改",
        .grid_object = "d_input_list",
        .distinct_object = "d_input_list_distinct",
        .view_tooltip = "查看选中的入库单",
        .no_document_notice = "请先查询入库单！",
    },
};

}  // namespace stockbook
