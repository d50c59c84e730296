#pragma once

#include "module/host/st_parms.h"
#include "platform/data_widget.h"
#include "platform/desktop.h"

namespace stockbook {

class d_dw_report;

// The signed-in user and the settings. They are set before any window opens.
struct Globals {
    Value gs_userid;
    Value gs_username;
    Value gs_depart_id;
    // Decimals of weighted costs.
    int gi_price_num = 2;
    // Stock may go below zero.
    bool gb_allow_nill = false;
    // The default price of issue and transfer lines: "0" the list price, "1" the cost.
    std::string gs_outprice = "0";
    // The minimum sale price: "1" the cost marked up by gf_price_rate, "2" the product's own minimum.
    std::string gs_price_manager = "0";
    std::optional<Decimal> gf_price_rate;
    std::string gs_videopath;
};

// All that the module needs of the application around it. A service that fails throws DatabaseError, but for the SQL
// error log.
class Host {
public:
    virtual ~Host() = default;

    virtual Desktop& desktop() = 0;
    virtual Transaction& sqlca() = 0;
    virtual const Globals& globals() const = 0;
    virtual DateTime gd_get_today() = 0;
    // The number mask in which a price is written into a message, such as "0.00".
    virtual std::string gf_getprice_num() = 0;

    // The module refuses in silence, so it is for the host to say why.
    virtual bool gf_check_userright(std::string_view module, std::string_view right) = 0;
    virtual bool gf_check_userspright(std::string_view right) = 0;
    // 1 for a user who is *not* a superuser.
    virtual int gf_is_superuser() = 0;
    // True when the depot may *not* be used now.
    virtual bool gf_check_depot(const Value& depot_id) = 0;

    // A number drawn inside a unit of work belongs to it; drawing one never commits that work.
    virtual std::string get_table_id(std::string_view prefix) = 0;
    // At least 12 characters long.
    virtual std::string getbatchno(const Value& product_id) = 0;
    virtual std::string getcheckserial(const Value& depot_id) = 0;

    // Inside the unit of work that it records.
    virtual void gf_write_operlog(std::string_view module, std::string_view action, const Value& key, const Value& amt,
                                  std::string_view remark) = 0;
    virtual void gf_write_sqlerrlog(const DatabaseError& error) = 0;

    virtual Definition dataobject(std::string_view name) = 0;
    // Leaves one row in `target` for each key of `source`, standing on the key of the source's current row.
    virtual void gf_getdistinct(DataWidget& source, DataWidget& target, std::string_view key) = 0;

    // Opens a window of the host or of the module. One that is open already comes to the top.
    virtual void open(std::string_view window, st_parms parms = {}) = 0;
    virtual std::vector<Menu> m_showhelp(Window& window) = 0;

    // The dialogs behind the base controls. Each gives nothing when the clerk cancels.
    // The answer is a where text over the DataWidget's own columns; an empty one asks for everything.
    virtual std::optional<std::string> input_condition(std::string_view window, const DataWidget& dw) = 0;
    virtual std::optional<SortOrder> input_sort(const DataWidget& dw, const SortOrder& present) = 0;
    virtual std::optional<std::vector<std::string>> input_columns(const DataWidget& dw) = 0;
    virtual void save_as(const DataWidget& dw) = 0;
    virtual void open_print_prompt(d_dw_report& report) = 0;

    // A report's saved print format. NULL stands for the default one.
    virtual Value report_format(std::string_view report) = 0;
    virtual void save_report_format(std::string_view report, const Value& syntax) = 0;
};

}  // namespace stockbook
