/*
 * Builds the main menu: a framed group of buttons for each document kind and one for stocktaking,
 * then the product and exit buttons and the lines that name the user and the database. The buttons
 * in the groups open their windows by name through the host. Closing the main window first closes
 * the others, and stops when one of them refuses.
 */
#include "app/main_window.h"

#include "module/module.h"

namespace stockbook {

MainWindow::MainWindow(Host& its_host)
    : HostedWindow(its_host, "w_main",
                   {.title = "Stockbook", .width = 2800, .title_bar = TitleBar::all_boxes, .is_main = true}),
      cb_product(*this, "cb_product", {"产品资料", "", "录入或查看产品资料"},
                 [this] {
                     // Without the right to look at products, the click opens nothing.
                     if (host.gf_check_userright("product", "look")) host.open("w_basew_product");
                 }),
      cb_exit(*this, "cb_exit", {exit_button.text, exit_button.picture}, [this] { close(); }),
      st_user(*this, "st_user",
              "用户：" + host.globals().gs_username.text() + " (" + host.globals().gs_userid.text() + ")"),
      st_database(*this, "st_database", "数据库：" + host.sqlca().connection().description()) {
    Row groups{};
    for (const DocumentKind* kind : document_kinds()) {
        const Stack windows{opener(kind->entry.name, kind->entry.tag), opener(kind->audit.name, kind->audit.tag),
                            opener(kind->list.name, kind->list.title), stretch};
        groups.parts.push_back(grow(framed(std::string(kind->noun), windows)));
    }
    const Stack period{opener("w_check_start", "盘点开始"), opener("w_check_print", "盘点准备单打印"),
                       opener("w_check_end", "盘点结束"), stretch};
    groups.parts.push_back(grow(framed("仓库盘点", period)));
    arrange(Stack{
        grow(groups),
        Row{cb_product, stretch, cb_exit},
        st_user,
        st_database,
    });
}

Layout MainWindow::opener(std::string_view window, std::string_view text) {
    // The button's action keeps only a view of the window's name, so that text must outlive the
    // button. A deque leaves the earlier buttons where they are as it grows.
    return openers_.emplace_back(*this, window, ButtonLook{text}, [this, window] { host.open(window); });
}

// Each open window has its say first.
bool MainWindow::closequery() {
    const auto others = desktop().windows();
    for (auto other = others.rbegin(); other != others.rend(); ++other) {
        if (other->get() == this) continue;
        desktop().bring_to_top(**other);
        // Windows closed before the one that refuses stay closed.
        if (!(*other)->close()) return false;
    }
    return true;
}

}  // namespace stockbook
