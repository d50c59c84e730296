#pragma once

#include "module/host/d_dw_report.h"
#include "module/stocktake/period.h"

namespace stockbook {

// Prints a depot's stock as the sheet on which the count is taken.
class ReportWindow final : public HostedWindow {
public:
    explicit ReportWindow(Host& host);

private:
    void open() override;
    void query();
    void run_last_query();
    void regroup(const std::string& column);
    void print();
    void toggle_preview();
    bool may_change_format(std::string question);

    uo_superbutton cb_query;
    uo_superbutton cb_9;
    uo_superbutton cb_8;
    uo_superbutton cb_7;
    uo_superbutton cb_6;
    uo_superbutton cb_5;
    uo_superbutton cb_4;
    uo_superbutton cb_3;
    uo_superbutton cb_2;
    uo_superbutton cb_1;
    d_dw_ancestor dw_3;
    StaticText st_2;
    DepotForm dw_2;
    d_dw_report dw_1;

    // The report's definition as it was at open; every regrouping starts from it.
    std::string is_syntax;
    // The where text of the last query.
    std::string is_where;
};

}  // namespace stockbook
