#pragma once

#include "module/host/host.h"

namespace stockbook {

// The cell at fault.
struct Cursor {
    DataWidget* dw = nullptr;
    int row = 0;
    std::string_view column;

    void put() const;
};

// Why an action cannot go on. Without a notice it stops in silence.
struct Objection : std::exception {
    explicit Objection(std::string its_notice = {}, Cursor its_cursor = {})
        : notice(std::move(its_notice)), cursor(its_cursor) {}
    const char* what() const noexcept override { return notice.c_str(); }

    std::string notice;
    Cursor cursor;
};

// A rule says no, and its notice is all that the clerk is told.
struct Refusal : Objection {
    using Objection::Objection;
};

// A step cannot be carried out: its notice is followed by the step's failure text.
struct StepFailure : Objection {
    using Objection::Objection;
};

// Where an action has got to.
struct Step {
    // What the clerk is told if it fails here.
    std::string_view failure;
};

// What the clerk is told of work whose COMMIT the database never answered: the next press, or leaving the window,
// finds out how it ended before anything is repeated or let go.
inline constexpr std::string_view outcome_unknown =
    "数据库服务器没有答复，不知道这次操作是否已经生效。再按一次即可查明，已经生效的不会重复；关闭窗口前也会先查明。";

// Runs an action and reports what stops it; false when something did. The action's UnitOfWork has been rolled back
// before anything is shown or logged, so no box is ever on screen under a lock, and the log outlives the ROLLBACK.
// Work whose COMMIT went unanswered is told as neither done nor failed.
bool attempt(Host& host, Step first, const std::function<void(Step& step)>& action);

// What the operation log records of a piece of work.
struct LogEntry {
    std::string_view module;
    std::string_view action;
    Value key;
    Value amt;
};

// The entry belongs to the work that it records: written last, before the COMMIT, so that both are stored or neither,
// and with the time of the work.
void commit_logged(Host& host, UnitOfWork& work, const LogEntry& entry);

// For the look-ups that only fill in a form: one that the database fails finds nothing, and says why in the status
// line; false then. Whatever else stops it ends the gesture.
bool reading(Host& host, const std::function<void()>& read);
// A single look-up of a code that the clerk has typed or picked. One that cannot reach the database says so and ends
// the gesture, and a code being typed stays typed; inside an action or a unit of work it fails the action instead. Any
// other failure is thrown.
std::optional<Record> look_up_code(Host& host, std::string_view sql, Arguments arguments);
// The same, where any other failure reads as `reading` does.
std::optional<Record> look_up(Host& host, std::string_view sql, Arguments arguments);

// The depot that the signed-in user works in: NULL when she has none, and empty when Tuser lacks her.
Value default_depot(Host& host);

}  // namespace stockbook
