/*
 * Serves the module as its Host from a handful of members: one Desktop, a borrowed Transaction,
 * the program's settings, a clock and a table of definitions. The small services are answered in
 * place from those members, and the others are only declared here. The services share one
 * connection and one set of settings, so a setting changed through the non-const globals() shows
 * in the next call that reads it.
 */
#pragma once

#include "module/host/host.h"
#include "platform/text.h"

namespace stockbook {

// The module's host in this program: every service on the tables of database.cpp.
class AppHost final : public Host {
public:
    using Clock = std::function<DateTime()>;

    // The host keeps a reference to sqlca, so the transaction must outlive it. Passing another
    // clock replaces the time that gd_get_today returns.
    AppHost(Screen& screen, Transaction& sqlca, Globals globals, Clock clock = DateTime::now);

    Desktop& desktop() override { return desktop_; }
    Transaction& sqlca() override { return sqlca_; }
    const Globals& globals() const override { return globals_; }
    Globals& globals() { return globals_; }
    DateTime gd_get_today() override { return clock_(); }
    std::string gf_getprice_num() override { return Decimal(0).text(globals_.gi_price_num); }

    bool gf_check_userright(std::string_view module, std::string_view right) override;
    bool gf_check_userspright(std::string_view right) override;
    int gf_is_superuser() override;
    bool gf_check_depot(const Value& depot_id) override;

    std::string get_table_id(std::string_view prefix) override;
    std::string getbatchno(const Value& product_id) override;
    std::string getcheckserial(const Value& depot_id) override;

    void gf_write_operlog(std::string_view module, std::string_view action, const Value& key, const Value& amt,
                          std::string_view remark) override;
    void gf_write_sqlerrlog(const DatabaseError& error) override;

    // Returns a copy, so a caller can change its definition without touching the table. The code
    // tables of its columns are still shared, since a Column holds them by shared_ptr.
    Definition dataobject(std::string_view name) override { return dataobjects_.at(std::string(name)); }
    void gf_getdistinct(DataWidget& source, DataWidget& target, std::string_view key) override;

    // Throws std::invalid_argument for a window that cannot be opened by this name.
    void open(std::string_view window, st_parms parms = {}) override;
    std::vector<Menu> m_showhelp(Window& window) override;

    std::optional<std::string> input_condition(std::string_view window, const DataWidget& dw) override;
    std::optional<SortOrder> input_sort(const DataWidget& dw, const SortOrder& present) override;
    std::optional<std::vector<std::string>> input_columns(const DataWidget& dw) override;
    void save_as(const DataWidget& dw) override;
    void open_print_prompt(d_dw_report& report) override;

    Value report_format(std::string_view report) override;
    void save_report_format(std::string_view report, const Value& syntax) override;

private:
    bool granted(bool has_row, std::string_view right);

    Desktop desktop_;
    Transaction& sqlca_;
    Globals globals_;
    Clock clock_;
    TextMap<Definition> dataobjects_;
};

}  // namespace stockbook
