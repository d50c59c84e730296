#pragma once

#include "platform/screen.h"
#include "platform/waits.h"
#include "platform/window.h"

namespace stockbook {

class Connection;

// The file that a page's address names, also when it is written with backslashes.
std::string local_page(const std::string& address);

// Ends what the clerk is doing once she has been told why, as when the database cannot be reached. An edit that it
// ends is neither taken nor refused: its text stays typed in the cell, to be committed again.
struct Interrupted : std::exception {};

// The open windows, the status line, and the boxes that the windows show.
class Desktop final : private WaitWatcher {
public:
    // The files of `books`, where given, are never written over, and its waits show on the screen.
    explicit Desktop(Screen& screen, Connection* books = nullptr);
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop() override;

    // Runs the window's `open` and shows it. For a modal window it returns when that is closed.
    void open(const std::shared_ptr<Window>& window);
    void bring_to_top(Window& window);

    // The topmost comes last.
    const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }
    Window* find(std::string_view name) const;

    void notice(std::string_view text, std::string_view title = "提示") { screen_.notice(title, text); }
    bool confirm(std::string text) { return screen_.ask({"提示", std::move(text)}) == Answer::yes; }
    Answer ask_or_cancel(std::string text) { return screen_.ask({"提示", std::move(text), true}); }
    void hyperlinktourl(const std::string& address);
    // A file to read, or one to write that is not the database's own.
    std::optional<std::string> choose_file(const FileRequest& request);
    bool print(const Printout& printout);
    Screen& screen() { return screen_; }

    // Says what needs no box: why something was not done, or went wrong. It stands until the clerk's next action.
    void status(std::string text) { status_ = {std::move(text), false}; }
    // Says, in the same place and in a look of its own, that something has been done.
    void status_done(std::string text) { status_ = {std::move(text), true}; }
    const std::string& status() const { return status_.text; }
    bool status_is_done() const { return status_.done; }

    // Runs what the clerk has done to a window, unless another action is still under way and the window is not the
    // dialog that it waits for.
    void dispatch(Window& window, const std::function<void()>& action);
    // Runs a handler. A database error that it has no answer to ends it, and stands in the status line; an
    // interruption ends it in silence, and any other exception with a notice. None goes further.
    void guarded(const std::function<void()>& handler);

private:
    friend class Window;
    void remove(Window& window);
    void activate(Window& window);

    bool may_write(const std::string& path);

    void waiting() noexcept override;
    void waited() noexcept override;

    Screen& screen_;
    Connection* books_;
    std::vector<std::shared_ptr<Window>> windows_;
    struct Status {
        std::string text;
        bool done = false;
    };
    Status status_;
    // Whose action is under way, the innermost.
    Window* acting_ = nullptr;
};

}  // namespace stockbook
