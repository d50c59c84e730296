#pragma once

#include "replay/faults.h"
#include "replay/script.h"
#include "support/hands.h"
#include "support/workstation.h"

namespace stockbook::test {

// Carries a script's steps out, and is the screen that prints what the windows say.
// Where a handler waits for the clerk, in a dialog or at a question, the script goes on inside that wait.
class Player final : private Screen {
public:
    Player(Script& script, Hands& hands, std::string database);

    void play();

private:
    using Words = std::vector<std::string>;

    void opening(Window& window) override;
    void show(Window& window) override { hands_.show(window); }
    void remove(Window& window) override;
    void wait_for(Window& dialog) override;
    void notice(std::string_view title, std::string_view text) override;
    Answer ask(const Question& question) override;
    std::optional<std::string> choose_file(const FileRequest& request) override;
    bool browse(const std::string& address) override;
    // No test reaches a printer.
    bool print(const Printout& /*printout*/, const MayWrite& /*may_write*/) override { return true; }
    void printer_setup() override {}
    bool write_pdf(const Printout& printout, const std::string& path) override {
        return hands_.write_pdf(printout, path);
    }

    bool play_step();
    std::optional<std::string> await(std::string_view step);
    void carry_out(const std::string& line);
    bool look_or_meddle(const Words& words);
    bool work_a_window(const Words& words);
    bool work_a_grid(const Words& words);

    void show_cells(const Words& words);
    void show_cursor();
    void select(DataWidget& dw, const Words& words);
    void set(const std::string& name, const std::string& value);
    void deny(const Words& words);
    Transaction& other_workstation();

    Script& script_;
    Hands& hands_;
    std::string database_;
    Workstation station_;
    std::optional<Transaction> other_workstation_;
    Faults faults_;
    bool opened_by_script_ = false;
    // The step that a box is waiting for, and then that step's argument.
    std::string_view awaited_;
    std::optional<std::string> reply_;
};

}  // namespace stockbook::test
