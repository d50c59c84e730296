/*
 * Opening the window and cb_add both begin a document as a new dw_master row, which the inherited
 * paging then steps through.
 */
#include "module/document/entry_window.h"

namespace stockbook {

EntryWindow::EntryWindow(Host& its_host, const DocumentKind& its_kind)
    : DocumentWindow(its_host, its_kind, its_kind.entry, "dw_detail", entry_save),
      cb_add(*this, "cb_add", {"新增(&A)", "Custom039!", values.tooltips.cb_add}, [this] { add(); }) {
    dw_master.ue_insert = [this] { document->new_header(); };
    arrange_with({}, {});
}

void EntryWindow::arrange_with(const Layout& top, const Layout& bottom) {
    arrange(Stack{
        Row{cb_pre, cb_next, cb_check, cb_print, top, stretch, htb_1},
        dw_master,
        grow(dw_product),
        Row{cb_product, bottom, stretch, cb_add, cb_save, cb_exit},
    });
}

void EntryWindow::add() {
    // Edits to the current header are saved first, and only a stopped save keeps the clerk on it.
    if (dw_master.is_modified(dw_master.getrow()) && save() == Outcome::stopped) return;
    begin_document();
}

void EntryWindow::begin_document() {
    dw_master.ue_insert();
    // Clears the previous document's lines, so it must come before the first new line, which in
    // turn needs the header's number.
    retrieve_lines();
    dw_product.ue_insert();
    dw_product.to_first_editable_column();
    of_update_rule();
    dw_master.to_first_editable_column();
    dw_master.setfocus();
}

}  // namespace stockbook
