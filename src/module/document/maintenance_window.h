#pragma once

#include "module/document/document_window.h"

namespace stockbook {

// Shows the document chosen in a list, to be corrected, audited, have its audit cancelled, or be deleted.
class MaintenanceWindow : public DocumentWindow {
public:
    // `parms.dw` is the list's hidden DataWidget, with one row for each document.
    MaintenanceWindow(Host& host, const DocumentKind& kind, const st_parms& parms);

    // Leaves the present document as closing would, and starts again from the list's current one.
    void reopen(const st_parms& parms);

private:
    void open() override;
    DataStore& pages() override { return *dw_list; }
    void show_page() override;
    void show(const Value& number);

    void cancel_audit();
    void delete_document();
    void confirm_and_revert(std::string question);
    void lock_and_load_lines();

    std::optional<uo_superbutton> cb_delete;
    std::optional<uo_superbutton> cb_red;
    // Shared with the list window, which may close first.
    std::shared_ptr<d_dw_ancestor> dw_list;
};

}  // namespace stockbook
