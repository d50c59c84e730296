/*
 * Shows a Printout as the preview of dw_list and sends that same Printout to the printer or into a
 * PDF file. DocumentPrintDialog reads a document's header and lines by number when it opens and
 * lays them out. If that yields nothing to print, printable_ turns false and the preview carries
 * the reason instead.
 */
#include "app/dialogs/print_dialogs.h"

#include <algorithm>
#include <array>

#include "module/module.h"

namespace stockbook {

PrintDialog::PrintDialog(Host& its_host, std::string_view name, Definition rows, std::shared_ptr<const Printout> pages)
    : Dialog(its_host, name, "打印", {3400, 2700}, std::move(rows), {.readonly = true}),

      cb_pdf(*this, "cb_pdf", {"另存为PDF(&F)", "Save!"}, [this] { write_pdf(); }),
      cb_setup(*this, "cb_setup", {"纸张设置(&U)"}, [this] { desktop().screen().printer_setup(); }) {
    // The inherited accept button does the printing, by way of accept() and answer().
    cb_ok.look = {.text = "打印(&P)", .picture = "Print!", .is_default = true};
    dw_list.preview = std::move(pages);
    arrange_around_list({}, Row{cb_pdf, cb_setup});
}

// The reason becomes the title of an otherwise empty Printout, and printable_ keeps that
// placeholder from being printed or saved.
void PrintDialog::show_nothing_to_print(std::string reason) {
    printable_ = false;
    dw_list.preview = std::make_shared<const Printout>(Printout{.title = std::move(reason)});
}

bool PrintDialog::answer() {
    // With nothing to print the button simply closes the dialog. Otherwise a false from print
    // keeps it open for another try.
    return !printable_ || desktop().print(*dw_list.preview);
}

void PrintDialog::write_pdf() {
    if (!printable_) return;
    const auto path = desktop().choose_file(
        {.title = "另存为PDF", .filter = "PDF文件(*.pdf),*.pdf", .save_as = dw_list.preview->title + ".pdf"});
    if (!path) return;
    if (!desktop().screen().write_pdf(*dw_list.preview, *path)) return desktop().notice("无法写入文件 " + *path);
    desktop().status_done("已保存到 " + *path);
}

std::shared_ptr<Dialog> DocumentPrintDialog::make(Host& host, std::string_view module, const Value& number) {
    const auto kinds = document_kinds();
    // The entries found are themselves dereferenced below: first the iterator, then the entry.
    const auto kind = std::ranges::find(kinds, module, &DocumentKind::module);
    return kind == kinds.end() ? nullptr : std::make_shared<DocumentPrintDialog>(host, **kind, number);
}

// The kind is kept by reference, so it must outlive the dialog. The pages are null until open()
// has read the document.
DocumentPrintDialog::DocumentPrintDialog(Host& its_host, const DocumentKind& kind, Value number)
    : PrintDialog(its_host, "w_print", its_host.dataobject(kind.line_object), nullptr),
      kind_(kind),
      number_(std::move(number)),
      dw_master(*this, host, "dw_master", kind.maintenance.header_object) {}

void DocumentPrintDialog::open() {
    cb_ok.setfocus();
    // Lines are read only once a header row is there. A failure of either retrieval gives the same
    // message, while a header query that succeeds without rows means the document is not stored.
    if (!dw_master.retrieve({number_}) || (dw_master.rowcount() > 0 && !dw_list.retrieve({number_}))) {
        show_nothing_to_print("未能读取单据 " + number_.text());
    } else if (dw_master.rowcount() == 0) {
        show_nothing_to_print("单据 " + number_.text() + " 尚未保存，不能打印");
    } else {
        dw_list.preview = std::make_shared<const Printout>(lay_out());
    }
}

Printout DocumentPrintDialog::lay_out() {
    // The paper may leave the house, so it shows no cost beside a price; the others only crowd it.
    constexpr std::array<std::string_view, 4> left_out{"cprice", "productarea", "product_no", "product_date"};
    const Definition& lines = dw_list.definition();
    std::vector<std::string> printed{"serial_no"};
    for (const std::size_t column : dw_list.shown_columns()) {
        const std::string& name = lines.columns[column].name;
        if (std::ranges::count(left_out, name) == 0) printed.push_back(name);
    }
    // Columns and subtotals are set on dw_list itself, so both must be in place before printout()
    // is called on it.
    dw_list.show_columns(printed);
    if (dw_list.rowcount() > 0) {
        // The total is taken ready-made from sum_amt of the first line, which must hold a number.
        // It is entered against the last row: with 5 lines, row 5.
        const Decimal total = dw_list.get(1, "sum_amt").decimal().value();
        dw_list.subtotals = {{dw_list.rowcount(), "合计", {{lines.column_index("amt"), total}}}};
    }

    Printout printout = dw_list.printout(std::string(kind_.noun));
    for (const std::size_t index : dw_master.shown_columns()) {
        const Column& column = dw_master.definition().columns[index];
        printout.fields.push_back({column.label, column.display_text(dw_master.get(1, index))});
    }
    return printout;
}

}  // namespace stockbook
