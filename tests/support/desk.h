#pragma once

#include "support/hands.h"
#include "support/scratch_folder.h"
#include "support/workstation.h"

namespace stockbook::test {

// A workstation for C++ to work at, where a replay script cannot reach. All of it acts on the topmost window.
class Desk final : private Screen {
public:
    // Without a database, on a new SQLite file.
    explicit Desk(Hands& hands, const std::optional<std::string>& database = {});
    ~Desk() override;

    // The texts of the notices and questions so far.
    std::vector<std::string> said;
    Answer reply = Answer::yes;
    std::string file;
    // What the screen said while the program waited on its database; and whether it waits now.
    std::vector<std::string> waits;
    bool waiting_now = false;
    // Works a modal dialog, and must close it.
    std::function<void(Window& dialog)> in_dialog;

    Workstation& station() { return station_; }
    AppHost& host() { return station_.host(); }
    Window& top() { return *station_.top(); }
    const std::string& status() { return host().desktop().status(); }
    template <class Kind = DataWidget>
    Kind& control(std::string_view name) {
        return dynamic_cast<Kind&>(*top().find_control(name));
    }

    void open(std::string_view window) { host().open(window); }
    void click(std::string_view button) { hands_.press(control<Button>(button)); }
    void type(std::string_view name, int row, std::string_view column, const std::string& text);
    // Answers No to whatever they ask.
    void close_all();
    // Has `button` open the query dialog, and asks for everything.
    void query_all(std::string_view button);

    // Rows as "VALUE|VALUE".
    std::vector<std::string> sql(const std::string& statement);
    static std::vector<std::string> show(const DataStore& rows, std::initializer_list<std::string_view> columns);

private:
    void show(Window& window) override { hands_.show(window); }
    void remove(Window& window) override { hands_.remove(window); }
    void wait_for(Window& dialog) override { in_dialog(dialog); }
    void notice(std::string_view title, std::string_view text) override;
    Answer ask(const Question& question) override;
    std::optional<std::string> choose_file(const FileRequest& request) override { return hands_.choose(request, file); }
    bool browse(const std::string& /*address*/) override { return false; }
    bool print(const Printout& printout, const MayWrite& may_write) override {
        return hands_.print(printout, may_write);
    }
    bool write_pdf(const Printout& printout, const std::string& path) override {
        return hands_.write_pdf(printout, path);
    }
    void printer_setup() override { hands_.printer_setup(); }
    void waiting(std::string_view text) override {
        waits.emplace_back(text);
        waiting_now = true;
    }
    void waited() override { waiting_now = false; }

    Hands& hands_;
    ScratchFolder folder_;
    Workstation station_;
};

}  // namespace stockbook::test
