#include "module/receipt/receipt_entry_window.h"

#include "module/receipt/receipt.h"
#include "platform/text.h"

namespace stockbook {
namespace {

enum SheetColumn : std::size_t { code_column, qty_column, price_column, sheet_columns };

// A text that is no number leaves the cell empty, for validation to refuse.
Value number_in(std::string_view cell) {
    return Decimal::parse(trimmed(cell));
}

}  // namespace

ReceiptEntryWindow::ReceiptEntryWindow(Host& its_host)
    : EntryWindow(its_host, receipt),
      cb_video(*this, "cb_video", {"视频教程", "", "期初库存录入或导入视频教程"},
               [this] { desktop().hyperlinktourl(host.globals().gs_videopath + R"(\video\inputstart.html)"); }),
      st_1(*this, "st_1", "导入格式：产品代码、数量、单价(为0时，取指导进价)", StaticText::Style::hint),
      cb_input(*this, "cb_input", {"导入期初库存", "", "从excel中导入期初库存"}, [this] { import_opening_stock(); }) {
    arrange_with(cb_video, Row{cb_input, st_1});
}

void ReceiptEntryWindow::import_opening_stock() {
    const auto path = desktop().screen().choose_file({.title = "选择期初库存", .filter = "excel文件(*.xls),*.xls"});
    if (!path) return;

    Worksheet sheet;
    try {
        sheet = read_worksheet(*path, sheet_columns);
    } catch (const WorkbookError& error) {
        desktop().status(error.what());
        return desktop().notice("打开EXCEL文件失败！");
    }
    if (!document->has_header()) return desktop().status("请先新增一张入库单");

    // The lines give way to the imported ones, but come back when the products cannot be read: a failed look-up is
    // no answer about them, and the clerk is told once that nothing was imported.
    DataStore::Taken former = dw_product.take_rows();
    Import import = Import::failed;
    try {
        import = import_rows(sheet);
    } catch (...) {
        dw_product.restore_taken(std::move(former));
        throw;
    }
    if (import == Import::failed) {
        dw_product.restore_taken(std::move(former));
        return desktop().notice("无法连接数据库，没有导入任何产品，请检查数据库连接后重新导入！");
    }
    dw_product.delete_taken(std::move(former));
    document->write_total();
    if (import == Import::complete) desktop().notice("导入完成！");
}

// The first row holds the headings, and the first one without a code is the end. The products are looked up in one
// statement, for a server may read its whole table through for each statement of many codes.
ReceiptEntryWindow::Import ReceiptEntryWindow::import_rows(const Worksheet& sheet) {
    std::vector<Value> codes;
    codes.reserve(sheet.size());
    for (std::size_t row = 1; row < sheet.size() && !sheet.cell(row, code_column).empty(); ++row) {
        codes.emplace_back(sheet.cell(row, code_column));
    }
    const std::size_t end = codes.size() + 1;
    std::vector<std::optional<Product>> products;
    if (!find_products(host, codes, products)) return Import::failed;
    dw_product.reserve(dw_product.rowcount() + static_cast<int>(end - 1));
    for (std::size_t row = 1; row < end; ++row) {
        if (!import_row(sheet, row, std::move(products[row - 1]))) return Import::ended;
    }
    return Import::complete;
}

// False when the clerk ends the import. The line takes the product's values.
bool ReceiptEntryWindow::import_row(const Worksheet& sheet, std::size_t row, std::optional<Product>&& product) {
    if (!product) {
        const std::string question = "第" + std::to_string(row + 1) +
                                     "行，产品代码为:" + std::string(sheet.cell(row, code_column)) +
                                     " 在产品资料中不存在，继续否？";
        return desktop().confirm(question);
    }
    const std::string_view price_cell = sheet.cell(row, price_column);
    const Value price = number_in(price_cell);
    dw_product.ue_insert();
    const RowRef line = dw_product.current();
    line_product.set(line, product->product_id);
    line_qty.set(line, number_in(sheet.cell(row, qty_column)));
    line_bprice.set(line, product->bprice);
    line_price.set(line, price_cell.empty() || price == 0 ? product->bprice : price);
    std::move(*product).describe_in(dw_product, line.number(), line_description);
    return true;
}

}  // namespace stockbook
