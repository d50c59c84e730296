/*
 * Lists the kinds of document and turns a window name into a new window. Names that belong to one
 * special window are compared first, then those in each kind's own description.
 */
#include "module/module.h"

#include <array>

#include "module/document/audit_window.h"
#include "module/document/maintenance_window.h"
#include "module/issue/issue.h"
#include "module/lists/list_window.h"
#include "module/receipt/receipt.h"
#include "module/receipt/receipt_entry_window.h"
#include "module/stocktake/batch_picker.h"
#include "module/stocktake/period_windows.h"
#include "module/stocktake/report_window.h"
#include "module/stocktake/stocktake.h"
#include "module/transfer/transfer.h"

namespace stockbook {

std::span<const DocumentKind* const> document_kinds() {
    // The returned span only points to this array, so the array has to be static to outlive the
    // call.
    static constexpr std::array kinds{&receipt, &issue, &transfer, &stocktake};
    return kinds;
}

std::shared_ptr<Window> make_module_window(Host& host, std::string_view name, const st_parms& parms) {
    // Must come before the loop, which would match the same name in the receipt's description and
    // make a plain EntryWindow.
    if (name == receipt.entry.name) return std::make_shared<ReceiptEntryWindow>(host);
    if (name == "w_check_start") return std::make_shared<PeriodStartWindow>(host);
    if (name == "w_check_end") return std::make_shared<PeriodEndWindow>(host);
    if (name == "w_check_print") return std::make_shared<ReportWindow>(host);
    // Without a DataWidget in parms the name matches nothing further down and the result is null.
    // The maintenance windows below follow the same rule.
    if (name == "w_checkbatchno_select" && parms.dw) return std::make_shared<BatchPicker>(host, parms);
    for (const DocumentKind* kind : document_kinds()) {
        if (name == kind->entry.name) return std::make_shared<EntryWindow>(host, *kind);
        if (name == kind->audit.name) return std::make_shared<AuditWindow>(host, *kind);
        if (name == kind->list.name) return std::make_shared<ListWindow>(host, *kind);
        if (name == kind->maintenance.name && parms.dw) return std::make_shared<MaintenanceWindow>(host, *kind, parms);
    }
    return nullptr;
}

}  // namespace stockbook
