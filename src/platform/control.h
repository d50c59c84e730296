#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stockbook {

class Window;

// Controls hold state and raise events; they know nothing of how they are drawn. Each is a member of its window.
class Control {
public:
    Control(Window& window, std::string_view name);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    Window& window() const { return window_; }
    const std::string& name() const { return name_; }
    void setfocus();

private:
    Window& window_;
    std::string name_;
};

struct ButtonLook {
    // An ampersand marks the access key.
    std::string_view text;
    // The name of a stock picture, such as "Save!".
    std::string_view picture;
    std::string_view tooltip;
    // Esc presses it.
    bool cancel = false;
    // Enter presses it, where the key has nothing else to do.
    bool is_default = false;
    // A key that presses it besides the access key, as Qt writes it: "Ctrl+PgDown".
    std::string_view key;
};

struct Button : Control {
    Button(Window& window, std::string_view name, ButtonLook its_look, std::function<void()> on_click)
        : Control(window, name), look(its_look), clicked(std::move(on_click)) {}

    ButtonLook look;
    std::function<void()> clicked;
};

struct StaticText : Control {
    enum class Style { plain, hint, sunken };

    StaticText(Window& window, std::string_view name, std::string its_text = {}, Style its_style = Style::plain)
        : Control(window, name), text(std::move(its_text)), style(its_style) {}

    std::string text;
    Style style;
};

struct TrackBar : Control {
    TrackBar(Window& window, std::string_view name, std::function<void(int)> on_move)
        : Control(window, name), moved(std::move(on_move)) {}

    int position = 0;
    int maxposition = 0;
    std::function<void(int scrollpos)> moved;
};

}  // namespace stockbook
