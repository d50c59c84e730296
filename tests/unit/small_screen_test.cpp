// At a display scale of 2, a screen of 1600 × 1000 pixels holds 800 × 500 logical ones. Every window and dialog fits
// such a screen, with each control whole and in sight: a row of buttons goes on in a second line, and a form puts
// fewer fields in a line. So do Qt's own boxes and dialogs that the windows open, with each of their buttons. On a yet
// smaller screen, such as a laptop's of 1280 × 800 at 2, which holds 640 × 400, each still fits, and what does not
// fit scrolls into sight.

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/main_window.h"
#include "platform/gestures.h"
#include "support/widget_hands.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

// The room that a window is shrunk to: a screen at twice the scale, or the screen, where it is smaller.
QSize small_screen() {
    return QSize(800, 500).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size());
}

// Scrolled into sight, the widget is whole inside the frame's viewport, or fills it where it is larger.
void expect_in_sight(QScrollArea& frame, QWidget& widget, const std::string& name) {
    frame.ensureWidgetVisible(&widget, 0, 0);
    const QWidget& sight = *frame.viewport();
    const QRect place(widget.mapTo(&sight, QPoint()), widget.size());
    const QRect seen = place.intersected(sight.rect());
    EXPECT_TRUE(seen.width() == std::min(place.width(), sight.width()) &&
                seen.height() == std::min(place.height(), sight.height()))
        << name << " stands at " << place.x() << ", " << place.y() << " to " << place.right() << ", " << place.bottom()
        << " in sight of " << sight.width() << " × " << sight.height();
}

class SmallScreen : public testing::Test {
protected:
    SmallScreen() {
        desk.sql(
            "insert into Tproduct (product_id, name, aboutprice, bprice) values "
            "('P1', '螺丝', '0', '8'), ('P2', '胶水', '1', '15')");
        desk.sql(
            "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values "
            "('01', '202401100001', 'P2', '5', '12')");
        for (const char* kind : {"input", "output", "move", "check"}) {
            const std::string table = std::string("T") + kind;
            const std::string key = std::string(kind) + "_id";
            const std::string depot = table == "Tmove" ? "sdepot_id" : "depot_id";
            desk.sql("insert into " + table + " (" + key + ", stat_flag, " + depot + ") values ('K1', '0', '01')");
            desk.sql("insert into " + table + "_product (" + key + ", serial_no, product_id) values ('K1', 1, 'P1')");
        }
        // A modal dialog is looked at while it is open, and then closed; a query asks for everything.
        desk.in_dialog = [this](Window& dialog) {
            look_at(dialog);
            if (dialog.name() == "w_condition2") return desk.click("cb_ok");
            // The page setup, Qt's print dialog and the file dialog for a PDF, each cancelled.
            if (dialog.name() == "w_print") {
                for (const char* button : {"cb_setup", "cb_ok", "cb_pdf"}) desk.click(button);
            }
            gesture::close(dialog);
            if (dialog.is_open()) desk.click("cb_cancel");
        };
        hands.looking = [this](QDialog& box) { look_at(box); };
    }

    // Shown as Qt lays it out, a box of Qt's own stands on the screen, with every button whole inside it, or in a
    // frame that scrolls it into sight.
    void look_at(QDialog& box) {
        const std::string title = box.windowTitle().toStdString();
        SCOPED_TRACE(title);
        boxes_looked_at.push_back(title);
        const QRect room = box.screen()->availableGeometry();
        EXPECT_TRUE(room.contains(box.geometry()))
            << "at " << box.x() << ", " << box.y() << ", " << box.width() << " × " << box.height();
        EXPECT_LE(box.minimumSizeHint().width(), small_screen().width());
        EXPECT_LE(box.minimumSizeHint().height(), small_screen().height());
        auto* frame = box.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        for (QPushButton* button : box.findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(&box)) continue;
            if (frame) {
                expect_in_sight(*frame, *button, button->text().toStdString());
                continue;
            }
            const QRect place(button->mapTo(&box, QPoint()), button->size());
            EXPECT_TRUE(box.rect().contains(place))
                << button->text().toStdString() << " stands at " << place.x() << ", " << place.y() << " to "
                << place.right() << ", " << place.bottom();
        }
    }

    // Shrunk to the small screen, or as far as it goes, the window shows every control whole, and scrolls each into
    // sight.
    void look_at(Window& window) {
        SCOPED_TRACE(window.name());
        looked_at.push_back(window.name());
        qt::WindowView& view = hands.view_of(window);
        const QRect room = view.screen()->availableGeometry();
        EXPECT_TRUE(room.contains(view.geometry())) << "at " << view.geometry().x() << ", " << view.geometry().y()
                                                    << ", " << view.width() << " × " << view.height();
        EXPECT_LE(view.minimumSize().width(), small_screen().width());
        EXPECT_LE(view.minimumSize().height(), small_screen().height());

        view.resize(small_screen());
        for (int settling = 0; settling < 5; ++settling) {
            QTest::qWait(10);
            QApplication::processEvents();
        }
        EXPECT_LE(view.width(), small_screen().width());
        EXPECT_LE(view.height(), small_screen().height());
        // Where the screen holds them, the controls stand whole, with nothing to scroll.
        if (small_screen() == QSize(800, 500)) {
            EXPECT_FALSE(view.scroller().verticalScrollBar()->isVisible());
            EXPECT_FALSE(view.scroller().horizontalScrollBar()->isVisible());
        }
        const QWidget& controls = *view.scroller().widget();
        for (Control* control : window.visible_controls()) {
            const qt::ControlView* shown = view.view_of(*control);
            if (!shown) continue;
            QWidget& widget = *const_cast<qt::ControlView*>(shown)->widget();
            const QRect place(widget.mapTo(&controls, QPoint()), widget.size());
            EXPECT_TRUE(controls.rect().contains(place))
                << control->name() << " stands at " << place.x() << ", " << place.y() << " to " << place.right() << ", "
                << place.bottom();
            EXPECT_GE(widget.width(), widget.minimumSizeHint().width()) << control->name();
            EXPECT_GE(widget.height(), widget.minimumSizeHint().height()) << control->name();
            expect_in_sight(view.scroller(), widget, control->name());
        }
    }

    void open_and_look(std::string_view name, st_parms parms = {}) {
        desk.host().open(name, std::move(parms));
        if (desk.top().name() == name) look_at(desk.top());
    }

    WidgetHands hands;
    Desk desk{hands};
    std::vector<std::string> looked_at;
    std::vector<std::string> boxes_looked_at;
};

TEST_F(SmallScreen, EveryWindowFits) {
    desk.host().desktop().open(std::make_shared<MainWindow>(desk.host()));
    look_at(desk.top());
    for (const char* kind : {"input", "output", "move", "check"}) {
        const std::string name(kind);
        open_and_look("w_" + name + "_input");
        open_and_look("w_" + name + "_check");
        open_and_look("w_" + name + "_list");
        desk.click("cb_query");
        desk.click("cb_sort");
        desk.click("cb_modify");
        look_at(desk.top());
    }
    open_and_look("w_check_start");
    open_and_look("w_check_end");
    open_and_look("w_check_print");
    desk.click("cb_7");
    desk.click("cb_5");
    desk.click("cb_9");

    desk.open("w_check_input");
    desk.type("dw_detail", 1, "product_id", "P2");
    open_and_look("w_basew_product");
    open_and_look("w_base_product_select");
    open_and_look("w_packunit_input", {.stringparm = "P1", .stringarr = {{1, "8"}, {2, "0"}}});
    open_and_look("w_base_batchno_select", {.stringarr = {{1, "01"}, {2, "P2"}}});
    open_and_look("w_saleprice_select", {.stringarr = {{2, "P1"}}});
    open_and_look("w_importprice_select", {.stringarr = {{2, "P1"}}});
    open_and_look("w_productshow", {.stringparm = "P1"});
    open_and_look("w_print", {.stringarr = {{1, "input"}, {2, "K1"}}});

    std::ranges::sort(looked_at);
    EXPECT_EQ(looked_at, (Texts{"w_base_batchno_select",
                                "w_base_product_select",
                                "w_basew_product",
                                "w_check_check",
                                "w_check_delete",
                                "w_check_end",
                                "w_check_input",
                                "w_check_list",
                                "w_check_print",
                                "w_check_start",
                                "w_checkbatchno_select",
                                "w_columns",
                                "w_condition2",
                                "w_condition2",
                                "w_condition2",
                                "w_condition2",
                                "w_importprice_select",
                                "w_input_check",
                                "w_input_delete",
                                "w_input_input",
                                "w_input_list",
                                "w_main",
                                "w_move_check",
                                "w_move_delete",
                                "w_move_input",
                                "w_move_list",
                                "w_output_check",
                                "w_output_delete",
                                "w_output_input",
                                "w_output_list",
                                "w_packunit_input",
                                "w_print",
                                "w_print_prompt",
                                "w_productshow",
                                "w_saleprice_select",
                                "w_sort",
                                "w_sort",
                                "w_sort",
                                "w_sort"}));
    std::ranges::sort(boxes_looked_at);
    EXPECT_EQ(boxes_looked_at, (Texts{"另存为PDF", "打印", "页面设置", "页面设置"}));
}

}  // namespace
}  // namespace stockbook::test
