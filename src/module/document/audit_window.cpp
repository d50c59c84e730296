/*
 * Lays out the audit window and, when it opens, shows a document to audit with its lines, or
 * closes at once if there is none.
 */
#include "module/document/audit_window.h"

namespace stockbook {

AuditWindow::AuditWindow(Host& its_host, const DocumentKind& its_kind)
    : DocumentWindow(its_host, its_kind, its_kind.audit, "dw_detail", modify_save) {
    arrange(Stack{
        Row{cb_pre, cb_next, cb_print, stretch, htb_1},
        dw_master,
        grow(dw_product),
        Row{cb_product, stretch, cb_check, cb_save, cb_exit},
    });
}

void AuditWindow::open() {
    const bool retrieved = dw_master.retrieve();
    if (!document->has_header()) {
        // A failed retrieve closes the window too, but without this notice.
        if (retrieved) desktop().notice("当前没有需审核的单据！");
        close();
        return;
    }
    retrieve_lines();
    of_update_rule();
    dw_master.setfocus();
}

}  // namespace stockbook
