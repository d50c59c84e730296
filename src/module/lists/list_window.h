#pragma once

#include "module/document/document_kind.h"

namespace stockbook {

// Queries, sorts and exports the documents of one kind, and opens the chosen one in its maintenance window.
class ListWindow final : public HostedWindow {
public:
    ListWindow(Host& host, const DocumentKind& kind);

private:
    void open() override { cb_query.setfocus(); }
    // A maintenance window may keep the hidden list alive, but has no use for the grid.
    void closed() override { dw_list.reset(); }
    void query();
    int follow_grid();
    void view();
    void save_as();

    const DocumentKind& kind_;
    uo_superbutton cb_saveas;
    uo_superbutton cb_exit;
    uo_superbutton cb_modify;
    uo_superbutton cb_sort;
    uo_superbutton cb_query;
    // Hidden: one row for each document of the grid, for the maintenance window to page through.
    d_dw_ancestor dw_1;
    d_dw_ancestor dw_list;
};

}  // namespace stockbook
