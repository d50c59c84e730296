#pragma once

#include "app/app_host.h"

namespace stockbook::test {

// The real host on a real database, signed in as admin, with a clock that stands still.
class Workstation {
public:
    Workstation(Screen& screen, const std::string& database);

    AppHost& host() { return *host_; }
    // The topmost window; throws when none is open.
    std::shared_ptr<Window> top();

    DateTime clock = DateTime::parse("2024-03-01 09:00:00").value();
    // Sees each statement before the database does, "begin" and "commit" among them. It throws to make one fail.
    std::function<void(std::string_view sql)> before_statement;

private:
    Transaction sqlca_;
    std::optional<AppHost> host_;
};

// "VALUE|VALUE"
std::string row_text(const Record& row);

}  // namespace stockbook::test
