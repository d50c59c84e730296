/*
 * Works a workstation through the hands and is also the screen that its host talks to, so a click
 * made here can come back as a notice or question before it returns. Each of those is recorded in
 * `said` and passed to the hands, questions with `reply` as the answer. Either one throws if it
 * comes up inside a unit of work.
 */
#include "support/desk.h"

#include <utility>

namespace stockbook::test {

// `folder_` is declared before `station_`, so the folder exists before the database file is opened
// and is removed only after the station is gone.
Desk::Desk(Hands& hands, const std::optional<std::string>& database)
    : hands_(hands), station_(*this, database.value_or(folder_.file("desk.db"))) {}

Desk::~Desk() {
    for (const auto& window : host().desktop().windows()) hands_.remove(*window);
}

void Desk::type(std::string_view name, int row, std::string_view column, const std::string& text) {
    DataWidget& dw = control(name);
    hands_.type(dw, row, dw.definition().column_index(column), text);
}

void Desk::close_all() {
    const Answer usual = std::exchange(reply, Answer::no);
    while (!host().desktop().windows().empty()) hands_.close(top());
    reply = usual;
}

void Desk::query_all(std::string_view button) {
    // The dialog opens inside the click below, so its handler must be in place first.
    in_dialog = [this](Window& /*dialog*/) { click("cb_ok"); };
    click(button);
}

std::vector<std::string> Desk::sql(const std::string& statement) {
    std::vector<std::string> rows;
    host().sqlca().select(statement, {}, [&rows](Record& row) { rows.push_back(row_text(row)); });
    return rows;
}

std::vector<std::string> Desk::show(const DataStore& rows, std::initializer_list<std::string_view> columns) {
    std::vector<std::string> shown;
    for (int row = 1; row <= rows.rowcount(); ++row) {
        Record cells;
        for (const std::string_view column : columns) cells.push_back(rows.get(row, column));
        shown.push_back(row_text(cells));
    }
    return shown;
}

void Desk::notice(std::string_view title, std::string_view text) {
    if (host().sqlca().in_unit_of_work()) throw std::logic_error("a box is showing while locks are held");
    said.emplace_back(text);
    hands_.dismiss(title, text);
}

Answer Desk::ask(const Question& question) {
    if (host().sqlca().in_unit_of_work()) throw std::logic_error("a question is showing while locks are held");
    said.push_back(question.text);
    return hands_.answer(question, reply);
}

}  // namespace stockbook::test
