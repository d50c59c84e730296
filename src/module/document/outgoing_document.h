#pragma once

#include "module/document/document.h"

namespace stockbook {

// What issues and transfers share: each line names the batch that it takes out of a depot.
class OutgoingDocument : public Document {
protected:
    // `initial_cost` is a new line's `cprice`.
    OutgoingDocument(const DocumentParts& parts, std::string_view quantity_notice, Value initial_cost);

    // Takes the lines out of the first depot, and records on each what its batch cost.
    void take_lines_out(const std::string& remark, const std::function<std::string(const RowRef&)>& no_row_notice);
    // Gives them back at that cost.
    void give_lines_back(std::string_view negative_notice);

    const LineColumn qty{dw_product, "qty"};
    const LineColumn price{dw_product, "price"};
    // What the line's batch cost.
    const LineColumn cprice{dw_product, "cprice"};

private:
    void fill_new_line(const RowRef& line) override;
    void product_accepted(const RowRef& line, const Product& product, bool replaces_another) override;
    void check_line(const RowRef& line) override;
    void ue_productselected(d_dw_ancestor& picker);
    // The row of the first depot that each line names.
    std::function<StockKey(const RowRef& line)> source_rows() const;

    std::string_view quantity_notice_;
    Value initial_cost_;
};

}  // namespace stockbook
