#include "module/lists/list_window.h"

#include "module/document/maintenance_window.h"

namespace stockbook {

ListWindow::ListWindow(Host& its_host, const DocumentKind& kind)
    : HostedWindow(its_host, kind.list.name,
                   {.title = kind.list.title,
                    .tag = kind.list.tag,
                    .width = 4300,
                    .height = 2700,
                    .title_bar = TitleBar::all_boxes}),
      kind_(kind),
      cb_saveas(*this, "cb_saveas", {"导出(&O)", "Custom001!", "将数据导出到EXCEL文件"}, [this] { save_as(); }),
      cb_exit(*this, "cb_exit", exit_button, [this] { close(); }),
      cb_modify(*this, "cb_modify", {"查看(&L)", "BrowseObjects!", kind.list.view_tooltip}, [this] { view(); }),
      cb_sort(*this, "cb_sort", {"排序(&P)", "Sort!", "设定显示顺序，若要固定显示顺序请到“录入界面设计”中设置显示顺序"},
              [this] { dw_list.of_sort(); }),
      cb_query(*this, "cb_query", {"查找(&Q)", "Search!", "系统提供模糊查询及多条件组合查询"}, [this] { query(); }),
      dw_1(*this, host, "dw_1", kind.list.distinct_object),
      dw_list(*this, host, "dw_list", kind.list.grid_object,
              {.ib_rowselect = true, .ib_haveserialno = false, .readonly = true}) {
    dw_list.rowfocuschanged = [this](int /*currentrow*/) { follow_grid(); };
    dw_list.doubleclicked = [this](std::string_view /*column*/) { view(); };
    arrange(Stack{
        grow(dw_list),
        Row{stretch, cb_query, cb_sort, cb_modify, cb_saveas, cb_exit, stretch},
    });
}

void ListWindow::query() {
    dw_list.ue_query();
    host.gf_getdistinct(dw_list, dw_1, kind_.key);
    if (dw_list.rowcount() > 0) dw_list.setfocus();
}

// Puts the hidden list on the grid's current document. Returns its row, or 0 when the list does not have it.
int ListWindow::follow_grid() {
    const int row = dw_list.getrow() > 0 ? dw_1.find({{kind_.key, dw_list.current()[kind_.key]}}) : 0;
    dw_1.setrow(row);
    return row;
}

void ListWindow::view() {
    // Paging and deleting move the hidden list away from the grid.
    const int row = follow_grid();
    if (dw_list.getrow() < 1) return desktop().notice(kind_.list.no_document_notice);
    // Deleted since the query, in a maintenance window or at another workstation, a document keeps its rows here.
    const Value number = dw_list.current()[kind_.key];
    const std::string find = "select 1 from " + std::string(kind_.table) + " where " + std::string(kind_.key) + " = ?";
    if (row < 1 || !host.sqlca().select_row(find, {number})) {
        return desktop().notice("单据 " + number.text() + " 已不存在，请重新查询！");
    }

    const st_parms parms{.dw = share(dw_1), .stringparm = std::to_string(row)};
    if (auto* maintenance = dynamic_cast<MaintenanceWindow*>(desktop().find(kind_.maintenance.name))) {
        maintenance->reopen(parms);
    } else {
        host.open(kind_.maintenance.name, parms);
    }
}

void ListWindow::save_as() {
    if (host.gf_is_superuser() == 1) return desktop().notice("只有超级用户才能导出数据！");
    dw_list.of_saveas();
}

}  // namespace stockbook
