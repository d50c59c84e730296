#pragma once

#include "module/host/base_controls.h"

namespace stockbook {

// What all the host's dialogs have: their data, and a button to accept and one to leave.
class Dialog : public HostedWindow {
public:
    bool accepted() const { return accepted_; }

protected:
    static constexpr DataWidget::Settings to_choose_from{
        .ib_rowselect = true, .ib_haveserialno = false, .readonly = true};
    static constexpr DataWidget::Settings to_fill_in{.ib_allowrightclick = true};

    struct Size {
        int width;
        int height;
    };

    Dialog(Host& its_host, std::string_view name, std::string_view title, Size size, Definition data,
           DataWidget::Settings settings)
        : HostedWindow(its_host, name, {.title = title, .width = size.width, .height = size.height, .modal = true}),
          dw_list(*this, host, "dw_list", std::move(data), settings),
          cb_ok(*this, "cb_ok", {.text = "确定(&O)", .is_default = true}, [this] { accept(); }),
          cb_cancel(*this, "cb_cancel", {.text = "取消(&C)", .cancel = true}, [this] { close(); }) {}

    // Answers the caller. False keeps the dialog open.
    virtual bool answer() { return true; }

    void accept() {
        accepted_ = answer();
        if (accepted_) close();
    }

    void accept_on_double_click() {
        dw_list.doubleclicked = [this](std::string_view /*column*/) { accept(); };
    }

    void arrange_around_list(const Layout& above, const Layout& beside_buttons = {}) {
        arrange(Stack{
            above,
            grow(dw_list),
            Row{beside_buttons, stretch, cb_ok, cb_cancel},
        });
    }

    d_dw_ancestor dw_list;
    uo_superbutton cb_ok;
    uo_superbutton cb_cancel;

private:
    bool accepted_ = false;
};

// One of the dialogs that are opened by name; null for any other name.
std::shared_ptr<Dialog> make_dialog(Host& host, std::string_view name, const st_parms& parms);

}  // namespace stockbook
