#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printout.h"

namespace stockbook {

class Window;

enum class Answer { yes, no, cancel };

struct Question {
    std::string title;
    std::string text;
    bool can_cancel = false;
};

struct FileRequest {
    std::string title;
    // A description, a comma and a pattern.
    std::string filter;
    // Where set, the file is one to write, and this is its suggested name.
    std::string save_as;
};

// Whether a file that the clerk has chosen may be written; where not, it has said why.
using MayWrite = std::function<bool(const std::string& path)>;

// Whatever puts windows and boxes in front of the clerk. It reads their state, and reports what she does by calling
// the functions of gestures.h.
class Screen {
public:
    virtual ~Screen() = default;

    // The window's `open` is about to run.
    virtual void opening(Window& /*window*/) {}
    // Shows the window, or brings it to the top.
    virtual void show(Window& window) = 0;
    virtual void remove(Window& window) = 0;
    // Lets the clerk work in a modal window until it is closed.
    virtual void wait_for(Window& dialog) = 0;

    virtual void notice(std::string_view title, std::string_view text) = 0;
    virtual Answer ask(const Question& question) = 0;
    virtual std::optional<std::string> choose_file(const FileRequest& request) = 0;

    // These return false when the page is missing, the clerk has cancelled, or the file could not be written.
    virtual bool browse(const std::string& address) = 0;
    // A printer that writes a file writes only one that `may_write` lets through.
    virtual bool print(const Printout& printout, const MayWrite& may_write) = 0;
    virtual bool write_pdf(const Printout& printout, const std::string& path) = 0;
    virtual void printer_setup() = 0;

    // The program waits on its database, and takes no input meanwhile: shows so at once, by the busy cursor and the
    // text in the status lines, until `waited`. Both come from inside the wait, where the windows' work is half done,
    // so nothing of theirs is brought up to date but their status; whatever of a window already waits to be painted
    // may be painted with it.
    virtual void waiting(std::string_view /*text*/) {}
    virtual void waited() {}
};

}  // namespace stockbook
