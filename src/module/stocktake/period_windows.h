#pragma once

#include "module/host/attempt.h"
#include "module/stocktake/period.h"

namespace stockbook {

// A depot form and one button, which starts or ends that depot's stock-take.
class PeriodWindow : public HostedWindow {
protected:
    struct Values {
        std::string_view name;
        // The window's title, the button's text, and the action in the operation log.
        std::string_view title;
        std::string_view button;
        std::string_view tooltip;
        std::string_view no_depot_notice;
        std::string_view success;
        std::string_view failure;
        // The depot's flag afterwards.
        std::string_view check_flag;
    };

    PeriodWindow(Host& host, const Values& values);

    // Refuses, or asks and commits.
    virtual void change_period(const std::string& depot_id) = 0;
    // Locks the depot; the form then shows its flag as it really is.
    Period lock(const std::string& depot_id);
    // Commits the change with its entry in the operation log.
    void commit(UnitOfWork& work, const std::string& depot_id);
    Period shown() { return {dw_1.current()["check_flag"]}; }

private:
    void open() override;
    bool closequery() override;
    void clicked();
    // The depot whose change, when its COMMIT went unanswered, took effect after all; throws CommitInDoubt while the
    // server stays away.
    std::optional<std::string> settle_doubt();

    Values values_;
    // A change whose COMMIT went unanswered, and its depot.
    std::optional<std::pair<CommitInDoubt, std::string>> doubt_;
    uo_superbutton cb_exit;
    uo_superbutton cb_change;
    DepotForm dw_1;
};

class PeriodStartWindow final : public PeriodWindow {
public:
    explicit PeriodStartWindow(Host& host);

private:
    void change_period(const std::string& depot_id) override;
};

class PeriodEndWindow final : public PeriodWindow {
public:
    explicit PeriodEndWindow(Host& host);

private:
    void change_period(const std::string& depot_id) override;
    void require_finished(const std::string& depot_id, const Period& period);
};

}  // namespace stockbook
