/*
 * Plays a script step by step against a station, and stands in for the user whenever a window, a
 * notice or a question comes up. Steps nest: carry_out() passes a gesture to the hands, a handler
 * may then wait for a dialog or an answer, and wait_for() or await() reads the following lines
 * through the same play_step() until the wait is over. An inner step hands its answer to the
 * waiting call through reply_. Errors in a step are caught in play_step(), so they do not unwind
 * through the handlers waiting further out.
 */
#include "replay/player.h"

#include <algorithm>
#include <utility>

#include "app/database.h"
#include "app/sign_in.h"

namespace stockbook::test {
namespace {

// The message is built before the check, also when the check holds, so it must not use a word that
// may be absent.
void require(bool holds, const std::string& otherwise) {
    if (!holds) throw std::runtime_error(otherwise);
}

// Text that does not parse, a negative number and one too large for an int all fail with the same
// message, so the cast cannot overflow.
int whole_number(const std::string& word) {
    const auto number = Value::parse(Type::integer, word).value_or(Value()).integer();
    require(number && *number >= 0 && *number <= std::numeric_limits<int>::max(), "not a number: " + word);
    return static_cast<int>(*number);
}

// A control of another kind under that name fails just as a missing one does. Hidden controls are
// found too; drawn_control() is the stricter form for gestures.
template <class Kind>
Kind& any_control(Window& window, const std::string& name) {
    auto* control = dynamic_cast<Kind*>(window.find_control(name));
    if (!control) throw std::runtime_error(window.name() + " has no such control: " + name);
    return *control;
}

template <class Kind>
Kind& drawn_control(Window& window, const std::string& name) {
    Kind& control = any_control<Kind>(window, name);
    require(std::ranges::count(window.visible_controls(), &control) > 0, name + " is hidden");
    return control;
}

// `.` stands for the current row, and is checked like a number, so it fails when the widget has no
// such row.
int any_row(const DataWidget& dw, const std::string& word) {
    const int row = word == "." ? dw.getrow() : whole_number(word);
    require(dw.has_row(row), dw.name() + " has no row " + word);
    return row;
}

// A form takes no row but its current one, while a grid takes any row it has, whether or not it is
// scrolled into view.
int drawn_row(const DataWidget& dw, const std::string& word) {
    const int row = any_row(dw, word);
    require(!dw.definition().is_form() || row == dw.getrow(), dw.name() + " does not show row " + word);
    return row;
}

std::size_t any_column(const DataWidget& dw, const std::string& name) {
    const auto column = dw.definition().find_column(name);
    require(column.has_value(), dw.name() + " has no column " + name);
    return *column;
}

std::size_t drawn_column(const DataWidget& dw, const std::string& name) {
    const std::size_t column = any_column(dw, name);
    require(std::ranges::count(dw.shown_columns(), column) > 0, dw.name() + " does not show " + name);
    return column;
}

// Counts the arguments without the step itself: `type` with 4 needs five words. A match is what
// makes it valid to index those words afterwards.
bool is_step(const std::vector<std::string>& words, std::string_view step, std::size_t arguments) {
    return words[0] == step && words.size() == arguments + 1;
}

}  // namespace

Player::Player(Script& script, Hands& hands, std::string database)
    : script_(script), hands_(hands), database_(std::move(database)), station_(*this, database_) {
    // Runs ahead of the station's statements, so a fault the script has asked for throws before
    // the statement is carried out.
    station_.before_statement = [this](std::string_view sql) { faults_.strike(sql); };
}

void Player::play() {
    while (play_step()) {
    }
    // Windows still open at the end are taken from the hands directly, without a `closed` line,
    // because the hands outlive this player and may serve the next script.
    for (const auto& window : station_.host().desktop().windows()) hands_.remove(*window);
}

// A failure ends the script but throws nothing, so the handlers that are waiting for it end in their own way.
bool Player::play_step() {
    const auto line = script_.next_step();
    if (!line) return false;
    try {
        carry_out(*line);
    } catch (const std::exception& error) {
        script_.fail("cannot carry out `" + *line + "`: " + error.what());
    }
    return true;
}

// A window that the script opens by name is not printed. The flag is used up by the first window,
// so a second one opened along the way is printed.
void Player::opening(Window& window) {
    if (!std::exchange(opened_by_script_, false)) script_.print("opened " + window.name());
}

void Player::remove(Window& window) {
    hands_.remove(window);
    script_.print("closed " + window.name());
}

void Player::wait_for(Window& dialog) {
    // The dialog is looked at before the next line is read, so the line after the closing step is
    // left to the outer loop. The wait also ends when the script does, even with the dialog open.
    while (dialog.is_open() && play_step()) {
    }
}

void Player::notice(std::string_view title, std::string_view text) {
    script_.print(std::string(title) + ": " + std::string(text));
    hands_.dismiss(title, text);
}

// A script that ends before answering counts as cancel. So does a word that does not fit, such as
// `cancel` where the question cannot be cancelled, but that also fails the script.
Answer Player::ask(const Question& question) {
    script_.print(question.title + "? " + question.text);
    const auto word = await("answer");
    if (word == "yes") return hands_.answer(question, Answer::yes);
    if (word == "no") return hands_.answer(question, Answer::no);
    if (word == "cancel" && question.can_cancel) return hands_.answer(question, Answer::cancel);
    if (word) script_.fail("this question has no answer " + *word);
    return Answer::cancel;
}

std::optional<std::string> Player::choose_file(const FileRequest& request) {
    script_.print("file? " + request.title);
    // If the script ends first, the hands get an empty path.
    return hands_.choose(request, await("file").value_or(""));
}

bool Player::browse(const std::string& address) {
    script_.print("browse " + address);
    return true;
}

std::optional<std::string> Player::await(std::string_view step) {
    awaited_ = step;
    // Steps that only look or meddle may run before the reply comes. The reply is taken out of
    // reply_, so the next box cannot find an old one.
    while (!reply_ && play_step()) {
    }
    awaited_ = {};
    return std::exchange(reply_, std::nullopt);
}

void Player::carry_out(const std::string& line) {
    // The rest of the line goes to the database unsplit, so quotes and spaces in the SQL stay as
    // written.
    if (line.starts_with("sql ")) {
        return other_workstation().select(line.substr(4), {}, [this](Record& row) { script_.print(row_text(row)); });
    }
    const Words words = split_words(line);
    if (look_or_meddle(words)) return;
    // From here on a waiting box blocks everything but its own step: during a question, `answer
    // yes` sets reply_ to `yes` and ends await(), while a `click` fails.
    if (!awaited_.empty()) {
        require(is_step(words, awaited_, 1), "a box is waiting for its `" + std::string(awaited_) + "`");
        reply_ = words[1];
        return;
    }
    require(work_a_window(words) || work_a_grid(words), "no such step, or not now");
}

// The steps that need no hands, and so can be taken while a box is showing.
bool Player::look_or_meddle(const Words& words) {
    if (words[0] == "show" && words.size() > 1) {
        show_cells(words);
    } else if (is_step(words, "cursor", 0)) {
        show_cursor();
    } else if (is_step(words, "screenshot", 1)) {
        // With no window open the step passes without a picture.
        if (!station_.host().desktop().windows().empty()) hands_.screenshot(*station_.top(), words[1]);
    } else if (is_step(words, "set", 2)) {
        set(words[1], words[2]);
    } else if (is_step(words, "deny", 1) || is_step(words, "deny", 2)) {
        deny(words);
    } else if (is_step(words, "fail", 1)) {
        // One word is either `commit` or a table. The empty verb makes the fault match any write
        // to that table, but no select.
        words[1] == "commit" ? faults_.add_commit() : faults_.add("", words[1]);
    } else if (is_step(words, "fail", 2)) {
        faults_.add(words[1], words[2]);
    } else {
        return false;
    }
    return true;
}

bool Player::work_a_window(const Words& words) {
    Desktop& desktop = station_.host().desktop();
    if (is_step(words, "open", 1) || is_step(words, "window", 1)) {
        // While a modal window is on top, the only window that may be named is that one itself.
        require(desktop.windows().empty() || !station_.top()->look().modal || station_.top()->name() == words[1],
                "a dialog is open");
        // Set before the host opens the window, so that opening() can tell it from one the program
        // opens. It stays false for a window that is already open.
        opened_by_script_ = !desktop.find(words[1]);
        require(words[0] == "open" || !opened_by_script_, words[1] + " is not open");
        station_.host().open(words[1]);
        return true;
    }
    const auto window = station_.top();
    if (is_step(words, "click", 1)) {
        hands_.press(drawn_control<Button>(*window, words[1]));
    } else if (is_step(words, "slide", 2)) {
        hands_.slide(drawn_control<TrackBar>(*window, words[1]), whole_number(words[2]));
    } else if (is_step(words, "close", 0)) {
        require(window->look().title_bar != TitleBar::bare, window->name() + " has no close box");
        hands_.close(*window);
    } else {
        return false;
    }
    return true;
}

bool Player::work_a_grid(const Words& words) {
    const auto window = station_.top();
    // These look things up only when called, after a step has matched, because words[2] and
    // words[3] do not exist for the shorter steps.
    const auto dw = [&]() -> DataWidget& { return drawn_control<DataWidget>(*window, words[1]); };
    const auto row = [&] { return drawn_row(dw(), words[2]); };
    const auto column = [&] { return drawn_column(dw(), words[3]); };
    if (is_step(words, "type", 4)) {
        require(dw().is_editable(column()), words[3] + " is read-only");
        hands_.type(dw(), row(), column(), words[4]);
        // A refused edit is an outcome to be compared, not a failure of the script.
        if (dw().last_edit_refused()) script_.print("rejected");
    } else if (is_step(words, "insert", 1)) {
        hands_.add_row(dw());
    } else if (is_step(words, "delete", 2)) {
        hands_.delete_row(dw(), row());
    } else if (is_step(words, "dclick", 3)) {
        hands_.double_click(dw(), row(), column());
    } else if (is_step(words, "button", 3)) {
        require(dw().definition().columns[column()].has_button && dw().is_editable(column()),
                words[3] + " has no button");
        hands_.click_cell_button(dw(), row(), column());
    } else if (words[0] == "select" && words.size() > 1) {
        select(dw(), words);
    } else {
        return false;
    }
    return true;
}

// `select dw 2 5 7` clicks row 2 plainly and then 5 and 7 with ctrl. Without rows, each row
// already selected is clicked with ctrl, the first included. The rows are gathered before the
// first click, so clicking cannot change which ones are meant.
void Player::select(DataWidget& dw, const Words& words) {
    std::vector<int> rows;
    for (std::size_t word = 2; word < words.size(); ++word) rows.push_back(drawn_row(dw, words[word]));
    if (rows.empty()) {
        for (const RowRef& selected : dw.selected_rows()) rows.push_back(selected.number());
    }
    for (bool with_ctrl = words.size() == 2; const int row : rows)
        hands_.click_row(dw, row, std::exchange(with_ctrl, true));
}

// Looks at hidden controls and columns too. Two words print a track bar as position/maximum, such
// as `3/10`; otherwise the columns start at the fourth word. Rows count from 1, and `*` on an
// empty widget prints nothing.
void Player::show_cells(const Words& words) {
    Window& window = *station_.top();
    if (words.size() == 2) {
        const auto& bar = any_control<TrackBar>(window, words[1]);
        return script_.print(std::to_string(bar.position) + "/" + std::to_string(bar.maxposition));
    }
    const auto& dw = any_control<DataWidget>(window, words[1]);
    std::vector<std::size_t> columns;
    for (std::size_t word = 3; word < words.size(); ++word) columns.push_back(any_column(dw, words[word]));
    require(!columns.empty(), "no column is named");
    const int first = words[2] == "*" ? 1 : any_row(dw, words[2]);
    const int last = words[2] == "*" ? dw.rowcount() : first;
    for (int row = first; row <= last; ++row) {
        Record cells;
        for (const std::size_t column : columns) cells.push_back(dw.get(row, column));
        script_.print(row_text(cells));
    }
}

// While a button has the focus, the cursor still stands in the cell that had it last.
void Player::show_cursor() {
    const DataWidget* dw = station_.top()->cursor();
    if (!dw) throw std::runtime_error("no cell has had the focus");
    script_.print(dw->name() + " " + std::to_string(dw->getrow()) + " " +
                  dw->definition().columns[dw->getcolumn()].name);
}

void Player::set(const std::string& name, const std::string& value) {
    Globals& globals = station_.host().globals();
    if (name == "clock") {
        const auto moment = DateTime::parse(value);
        require(moment.has_value(), "not a date and time: " + value);
        station_.clock = *moment;
    } else if (name == "superuser") {
        require(value == "true" || value == "false", "neither true nor false: " + value);
        // Changed in the database, not in the globals, and for whoever gs_userid names now, so an
        // earlier `set gs_userid` decides whose row it is.
        other_workstation().execute("update Tuser set superuser = ? where userid = ?",
                                    {value == "true" ? 1 : 0, globals.gs_userid});
    } else if (name == "gs_userid") {
        globals.gs_userid = value;
    } else if (name == "gs_username") {
        globals.gs_username = value;
    } else if (name == "gs_depart_id") {
        globals.gs_depart_id = value;
    } else {
        require(apply_setting(globals, name, value), "no such host value: " + name);
    }
}

// Two words remove a special right, three a right within a module. A right the user does not have
// deletes no row and passes quietly.
void Player::deny(const Words& words) {
    const Value user = station_.host().globals().gs_userid;
    if (words.size() == 2) {
        other_workstation().execute("delete from Tspecial_right where userid = ? and name = ?", {user, words[1]});
    } else {
        other_workstation().execute("delete from Tright where userid = ? and module = ? and name = ?",
                                    {user, words[1], words[2]});
    }
}

// Connects at first use and keeps the connection for later steps. Being separate from the
// station's, it acts as another user of the same database, outside the station's transaction.
Transaction& Player::other_workstation() {
    if (!other_workstation_) other_workstation_.emplace(connect(database_));
    return *other_workstation_;
}

}  // namespace stockbook::test
