#pragma once

#include "module/host/base_controls.h"

namespace stockbook {

class Document;
struct DocumentParts;

// What sets one of a kind's three document windows apart.
struct DocumentWindowValues {
    struct Tooltips {
        std::string_view cb_pre;
        std::string_view cb_next;
        std::string_view cb_delete;
        std::string_view cb_red;
        std::string_view cb_print;
        std::string_view cb_product = "录入或查看产品资料";
        std::string_view cb_check;
        std::string_view cb_add;
        std::string_view cb_save = "审核之前可以修改";
    };

    std::string_view name;
    std::string_view title;
    std::string_view tag;
    std::string_view header_object;
    Tooltips tooltips;
    std::string_view print_picture = "Print!";
    // The lines take the sale-price dialog's answer.
    bool takes_sale_price = false;
    // A new line has its `serial_no` at once, and not only from validation.
    bool numbers_new_lines = true;
};

struct ListWindowValues {
    std::string_view name;
    std::string_view title;
    std::string_view tag;
    std::string_view grid_object;
    std::string_view distinct_object;
    std::string_view view_tooltip;
    std::string_view no_document_notice;
};

// The values in which receipts, issues, transfers and stock-takes differ. Their rules are a class derived from
// Document.
struct DocumentKind {
    // What a clerk calls such a document.
    std::string_view noun;
    // For rights, the operation log and printing.
    std::string_view module;
    std::string_view table;
    std::string_view key;
    std::string_view prefix;
    std::string_view line_object;
    std::string_view save_question;

    // The first is the one whose stock the lines are filled from, and starts as the user's own depot.
    std::vector<std::string_view> depot_columns;
    std::string_view qty_column = "qty";
    std::string_view price_column = "price";
    // A double click on a price opens this dialog, under this special right.
    std::string_view price_dialog;
    std::string_view price_right;
    std::string_view repeated_line_ending = "行数据并入同一行!";
    // An audit can be cancelled, and a document deleted.
    bool reversible = true;

    std::unique_ptr<Document> (*make_rules)(const DocumentParts& parts);

    DocumentWindowValues entry;
    DocumentWindowValues audit;
    DocumentWindowValues maintenance;
    ListWindowValues list;
};

}  // namespace stockbook
