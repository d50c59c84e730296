#pragma once

#include <stdexcept>

#include "platform/data_widget.h"

namespace stockbook {

struct SyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How a report lays out the rows of its DataWidget object. Its text form names columns and holds no SQL:
//
//     report(title="盘点准备单" head="depot_id")
//     table(columns="product_id name qty" sums="qty" sort="sname A product_id A")
//     group(by=("sname") compute_group="string(sname)+' 小计'")
struct ReportFormat {
    // The label of a subtotal line: the text of a column, and a fixed text after it.
    struct Label {
        std::string column;
        std::string suffix;

        // From `string(column)+'text'`.
        static Label parse(std::string_view expression, const Definition& definition);
    };

    std::string title;
    // Alike in all rows, so printed once under the title.
    std::vector<std::string> head;
    std::vector<std::string> columns;
    std::vector<std::string> sums;
    SortOrder sort;
    std::string group;
    Label compute_group;

    // Throws SyntaxError, also for a column that the definition lacks.
    static ReportFormat parse(std::string_view syntax, const Definition& definition);
    std::string syntax() const;

    // Shows the columns, sorts the rows within their groups and works out the subtotals and the total.
    void apply_to(DataWidget& report) const;
};

}  // namespace stockbook
