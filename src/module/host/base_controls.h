#pragma once

#include "module/host/host.h"

namespace stockbook {

using uo_superbutton = Button;

inline constexpr ButtonLook exit_button{.text = "退出(&X)", .picture = "Exit!", .cancel = true};

// A DataWidget on one of the host's objects, bound to `sqlca`.
class d_dw_ancestor : public DataWidget {
public:
    d_dw_ancestor(Window& window, Host& host, std::string_view name, std::string_view dataobject,
                  Settings its_settings = {})
        : d_dw_ancestor(window, host, name, host.dataobject(dataobject), its_settings) {}
    d_dw_ancestor(Window& window, Host& host, std::string_view name, Definition definition, Settings its_settings = {})
        : DataWidget(window, name, host.sqlca(), std::move(definition), its_settings), host_(host) {}

    // A dialog answers by raising one of these with its own DataWidget. One that the window has not set does nothing.
    using AnswerEvent = std::function<void(d_dw_ancestor& dw_remote)>;
    AnswerEvent ue_mproductselected;
    AnswerEvent ue_productselected;
    AnswerEvent ue_packuint_input;
    AnswerEvent ue_priceselected;
    std::function<void(d_dw_ancestor& dw_remote_master, d_dw_ancestor& dw_remote_detail)> ue_iorderselected;

    void raise(AnswerEvent d_dw_ancestor::*event, d_dw_ancestor& dw_remote) const {
        if (this->*event) (this->*event)(dw_remote);
    }

    // Asks for a condition and retrieves the rows that meet it.
    void ue_query() {
        const auto condition = host_.input_condition("w_condition2", *this);
        if (condition) retrieve({}, *condition);
    }

    void of_sort() {
        if (const auto order = host_.input_sort(*this, {})) sort(*order);
    }

    void of_saveas() const { host_.save_as(*this); }

protected:
    Host& host() const { return host_; }

private:
    Host& host_;
};

// A window that works with the host. One that is not modal has the host's menu.
class HostedWindow : public Window {
protected:
    HostedWindow(Host& its_host, std::string_view name, WindowLook look)
        : Window(its_host.desktop(), name, look), host(its_host) {
        if (!look.modal) menus = host.m_showhelp(*this);
    }

    Host& host;
};

}  // namespace stockbook
