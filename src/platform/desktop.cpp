#include "platform/desktop.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/connection.h"

namespace stockbook {

Desktop::Desktop(Screen& screen, Connection* books) : screen_(screen), books_(books) {
    if (books_) books_->waits.watch(this);
}

Desktop::~Desktop() {
    if (books_) books_->waits.watch(nullptr);
}

void Desktop::open(const std::shared_ptr<Window>& window) {
    windows_.push_back(window);
    window->is_open_ = true;
    screen_.opening(*window);
    guarded([&window] { window->open(); });
    if (!window->is_open()) return;
    screen_.show(*window);
    if (window->look().modal) screen_.wait_for(*window);
}

void Desktop::remove(Window& window) {
    const auto alive = window.shared_from_this();
    window.is_open_ = false;
    std::erase(windows_, alive);
    screen_.remove(window);
    window.closed();
}

void Desktop::activate(Window& window) {
    const auto place = std::ranges::find(windows_, window.shared_from_this());
    if (place != windows_.end()) std::rotate(place, place + 1, windows_.end());
}

void Desktop::bring_to_top(Window& window) {
    activate(window);
    screen_.show(window);
}

Window* Desktop::find(std::string_view name) const {
    const auto found = std::ranges::find(windows_, name, &Window::name);
    return found == windows_.end() ? nullptr : found->get();
}

std::string local_page(const std::string& address) {
    std::string path = address;
    std::ranges::replace(path, '\\', '/');
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    return (failed ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

// The clerk is told of the file that was looked for, not of the address as the module joined it.
void Desktop::hyperlinktourl(const std::string& address) {
    if (!screen_.browse(address)) status("找不到或无法打开页面：" + local_page(address));
}

// An export or a PDF written over the database would end the books, while the connection went on answering from
// what it holds in memory.
bool Desktop::may_write(const std::string& path) {
    if (!books_ || !books_->holds_file(path)) return true;
    status("不能写入 " + path + "：它是程序正在使用的数据库文件");
    return false;
}

std::optional<std::string> Desktop::choose_file(const FileRequest& request) {
    auto path = screen_.choose_file(request);
    if (path && !request.save_as.empty() && !may_write(*path)) return {};
    return path;
}

bool Desktop::print(const Printout& printout) {
    return screen_.print(printout, [this](const std::string& path) { return may_write(path); });
}

// A timer can still press a button while a box is showing, as after two quick access keys.
void Desktop::dispatch(Window& window, const std::function<void()>& action) {
    // The action may close the window under its own feet.
    const auto alive = window.shared_from_this();
    if (!window.is_open()) return;
    if (acting_ && (acting_ == &window || !window.look().modal || windows_.back() != alive)) return;

    activate(window);
    status_ = {};
    Window* const outer = std::exchange(acting_, &window);
    guarded(action);
    // Every open window, since a dialog's answer changes the one that opened it; but only once the outermost action is
    // over, for a dialog's own actions come while the handler that opened it is still at work.
    if (!outer) {
        // A copy, not `windows_` itself: an after-action step may open, close or raise a window, which changes the
        // list under the loop, and the copy keeps each window that it names alive until its turn. One closed
        // meanwhile is passed by; one opened meanwhile is not in the copy.
        const std::vector<std::shared_ptr<Window>> open_windows = windows_;
        for (const std::shared_ptr<Window>& each : open_windows) {
            if (each->is_open()) guarded([&each] { each->after_action(); });
        }
    }
    acting_ = outer;
}

// Nothing is left of a wait that could not be shown: the clerk is told how the action ended all the same.
void Desktop::waiting() noexcept {
    try {
        screen_.waiting("正在等待数据库……");
    } catch (...) {
    }
}

void Desktop::waited() noexcept {
    try {
        screen_.waited();
    } catch (...) {
    }
}

// Whatever else escapes a handler ends its action and nothing more: the stack has unwound, so any unit of work has
// been rolled back and the memory that ran out has been given back.
void Desktop::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const DatabaseError& error) {
        status(std::string("数据库错误：") + error.what());
    } catch (const Interrupted&) {
    } catch (const std::bad_alloc&) {
        notice("内存不足，操作没有完成。");
    } catch (const std::exception& error) {
        notice(std::string("程序出错，操作没有完成：") + error.what());
    } catch (...) {
        notice("程序出错，操作没有完成。");
    }
}

}  // namespace stockbook
