#pragma once

#include "module/document/entry_window.h"
#include "module/document/product.h"
#include "platform/workbook.h"

namespace stockbook {

// The entry window of receipts, which alone can import opening stock from a workbook.
class ReceiptEntryWindow final : public EntryWindow {
public:
    explicit ReceiptEntryWindow(Host& host);

private:
    // How an import ended: with every row, by the clerk's No, or because its products could not be read.
    enum class Import { complete, ended, failed };

    void import_opening_stock();
    Import import_rows(const Worksheet& sheet);
    bool import_row(const Worksheet& sheet, std::size_t row, std::optional<Product>&& product);

    uo_superbutton cb_video;
    StaticText st_1;
    uo_superbutton cb_input;

    // The columns that each imported row writes, found once.
    const LineColumn line_product{dw_product, "product_id"};
    const LineColumn line_qty{dw_product, "qty"};
    const LineColumn line_bprice{dw_product, "bprice"};
    const LineColumn line_price{dw_product, "price"};
    const Product::Columns line_description{dw_product};
};

}  // namespace stockbook
