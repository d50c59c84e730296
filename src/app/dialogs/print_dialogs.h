#pragma once

#include "app/dialogs/dialog.h"
#include "module/document/document_kind.h"

namespace stockbook {

// Shows pages, and sends them to a printer or into a PDF file.
class PrintDialog : public Dialog {
public:
    PrintDialog(Host& host, std::string_view name, Definition rows, std::shared_ptr<const Printout> pages);

protected:
    // Puts the reason where the pages would be.
    void show_nothing_to_print(std::string reason);

private:
    void open() override { cb_ok.setfocus(); }
    bool answer() override;
    void write_pdf();

    uo_superbutton cb_pdf;
    uo_superbutton cb_setup;
    bool printable_ = true;
};

// Prints a document as it is stored.
class DocumentPrintDialog final : public PrintDialog {
public:
    // Null for a module string that names no kind.
    static std::shared_ptr<Dialog> make(Host& host, std::string_view module, const Value& number);

    DocumentPrintDialog(Host& host, const DocumentKind& kind, Value number);

private:
    void open() override;
    Printout lay_out();

    const DocumentKind& kind_;
    Value number_;
    d_dw_ancestor dw_master;
};

}  // namespace stockbook
