#pragma once

#include "module/host/base_controls.h"
#include "platform/report_format.h"

namespace stockbook {

// A read-only DataWidget with groups, subtotals and a print format that the host keeps.
class d_dw_report : public d_dw_ancestor {
public:
    d_dw_report(Window& window, Host& host, std::string_view name, std::string_view dataobject);

    // False once the report could not be created from a definition; it then retrieves nothing.
    bool ib_usable = true;
    // The select that `retrieve` adds its condition to.
    std::string is_orgsql;

    std::string syntax() const { return format_.syntax(); }
    // The column whose subtotals it shows.
    const std::string& grouped_by() const { return format_.group; }
    // Starts afresh from this text, without rows and without preview. Throws SyntaxError and then changes nothing.
    void create(std::string_view syntax);
    void set_compute_group(std::string_view expression);
    // Shows the columns that the definition names.
    void of_getcolumnlist() { show_columns(format_.columns); }

    // The empty text when the clerk cancels, a single blank for no condition.
    std::string of_input_condition(std::string_view window) const;
    void of_addcondition(std::string where) { where_ = std::move(where); }
    void retrieve();

    void of_sort();
    void of_colset();
    void of_savereport();
    void of_restore_report();

    // Lays the present rows and columns out for `pages`.
    void of_set_headwidth();
    const std::shared_ptr<const Printout>& pages() const { return pages_; }
    void set_preview(bool on) { preview = on ? pages_ : nullptr; }

private:
    void lay_out();

    ReportFormat format_;
    std::string where_;
    std::shared_ptr<const Printout> pages_;
};

}  // namespace stockbook
