#pragma once

#include <deque>

#include "module/host/base_controls.h"

namespace stockbook {

// Opens the module's windows. The program ends when it closes.
class MainWindow final : public HostedWindow {
public:
    explicit MainWindow(Host& host);

private:
    Layout opener(std::string_view window, std::string_view text);
    void open() override { openers_.front().setfocus(); }
    bool closequery() override;

    std::deque<uo_superbutton> openers_;
    uo_superbutton cb_product;
    uo_superbutton cb_exit;
    StaticText st_user;
    StaticText st_database;
};

}  // namespace stockbook
