#pragma once

#include "module/host/base_controls.h"

namespace stockbook {

// A depot's stock-take, the running one or the last.
struct Period {
    // "y" while it runs, "n" once it has ended, NULL for a depot that never started one.
    Value check_flag;
    Value check_serial;
    Value start_date;

    bool running() const { return check_flag == "y"; }
    bool ended() const { return check_flag == "n"; }
};

// These give nothing for a depot that Tdepot lacks.
std::optional<Period> read_period(Host& host, const Value& depot_id);
// Holds the depot's lock until the unit of work ends.
std::optional<Period> lock_period(Host& host, const Value& depot_id);
// For filling in a form: nothing, too, when the look-up fails.
std::optional<Period> look_up_period(Host& host, const Value& depot_id);

// The one-row form in which a depot is chosen, and which shows its flag.
class DepotForm : public d_dw_ancestor {
public:
    DepotForm(Window& window, Host& host, std::string_view name);

    void show_flag_of(const Value& depot_id);
};

}  // namespace stockbook
