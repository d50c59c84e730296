/*
 * Reads a depot's stock-take state through one shared query, either plainly, under a lock or as a
 * look-up for display, and keeps the form's flag in step with the depot entered.
 */
#include "module/stocktake/period.h"

#include "module/host/attempt.h"
#include "platform/text.h"

namespace stockbook {
namespace {

// `period_in` takes these columns by position, so their order must match the fields of `Period`.
constexpr std::string_view select_period = "select check_flag, check_serial, start_date from Tdepot where depot_id = ?";

std::optional<Period> period_in(const std::optional<Record>& row) {
    if (!row) return {};
    return Period{(*row)[0], (*row)[1], (*row)[2]};
}

}  // namespace

std::optional<Period> read_period(Host& host, const Value& depot_id) {
    return period_in(host.sqlca().select_row(select_period, {depot_id}));
}

std::optional<Period> lock_period(Host& host, const Value& depot_id) {
    return period_in(host.sqlca().lock_row(select_period, {depot_id}));
}

std::optional<Period> look_up_period(Host& host, const Value& depot_id) {
    return period_in(look_up(host, select_period, {depot_id}));
}

DepotForm::DepotForm(Window& window, Host& host, std::string_view name)
    : d_dw_ancestor(window, host, name, "d_check_stat") {
    itemchanged = [this](const RowRef& /*row*/, std::string_view column, const Value& data) {
        if (column == "depot_id") show_flag_of(trimmed(data.text()));
        return Verdict::accept;
    };
}

void DepotForm::show_flag_of(const Value& depot_id) {
    // An empty code never reaches the database. Like an unknown depot or a failed look-up, it
    // blanks the flag, so the previous depot's does not linger.
    const auto period = depot_id.empty() ? std::nullopt : look_up_period(host(), depot_id);
    current().set("check_flag", period ? period->check_flag : "");
}

}  // namespace stockbook
