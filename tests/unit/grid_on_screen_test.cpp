// What a drawn grid leaves on screen after each gesture. It repaints only the cells that changed, so a cell that it
// forgot keeps its old pixels, which grab() cannot show, for grab() paints everything afresh.

#include <set>

#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "platform/qt/grid_view.h"
#include "support/widget_hands.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class GridOnScreen : public testing::Test {
protected:
    GridOnScreen() {
        desk.sql(
            "insert into Tproduct (product_id, name, aboutprice, bprice) values "
            "('P1', '螺丝', '0', '8'), ('P2', '垫片', '0', '1'), ('P3', '螺母', '0', '2')");
        desk.open("w_input_input");
    }

    qt::Table& table() {
        return dynamic_cast<qt::GridView&>(*hands.view_of(desk.top()).view_of(desk.control("dw_detail"))).table();
    }

    // The window's backing store holds what was painted, and the editor, whose cursor blinks, is left out.
    bool screen_shows_the_grid() {
        QWidget& viewport = *table().viewport();
        QWidget& window = *viewport.window();
        const QPoint at = viewport.mapTo(&window, QPoint());
        QImage shown = window.screen()
                           ->grabWindow(window.winId(), at.x(), at.y(), viewport.width(), viewport.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
        QImage fresh = viewport.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QImage* image : {&shown, &fresh}) {
            for (const QObject* child : viewport.children()) {
                const auto* widget = qobject_cast<const QWidget*>(child);
                if (widget && widget->isVisible()) QPainter(image).fillRect(widget->geometry(), Qt::black);
            }
        }
        return !shown.isNull() && shown == fresh;
    }

    WidgetHands hands;
    Desk desk{hands};
};

TEST_F(GridOnScreen, EveryGestureLeavesTheGridAsItWouldBeDrawnAfresh) {
    DataWidget& lines = desk.control("dw_detail");
    const std::vector<std::pair<const char*, std::function<void()>>> gestures{
        {"a product", [&] { desk.type("dw_detail", 1, "product_id", "P1"); }},
        {"a quantity, which changes the amount", [&] { desk.type("dw_detail", 1, "qty", "3"); }},
        {"a new line", [&] { hands.key(desk.top(), Qt::Key_F2); }},
        {"a second product", [&] { desk.type("dw_detail", 2, "product_id", "P2"); }},
        {"up", [&] { hands.key(desk.top(), Qt::Key_Up); }},
        {"a click on a line", [&] { hands.click_row(lines, 2, false); }},
        {"a line picked with Ctrl", [&] { hands.click_row(lines, 1, true); }},
        {"a deleted line", [&] { hands.key(desk.top(), Qt::Key_Delete, Qt::ControlModifier); }},
        {"a window as narrow as a small screen", [&] { hands.view_of(desk.top()).resize(640, 400); }},
        {"a few pixels sideways, which cut the first column",
         [&] { table().horizontalScrollBar()->setValue(table().horizontalScrollBar()->value() + 7); }},
        {"away from the grid", [&] { hands.key(desk.top(), Qt::Key_Tab); }},
    };
    ASSERT_TRUE(screen_shows_the_grid());
    for (const auto& [name, gesture] : gestures) {
        gesture();
        EXPECT_TRUE(screen_shows_the_grid()) << name;
    }
    EXPECT_EQ(lines.rowcount(), 1);
}

// Whether that part of the viewport shows more than one colour: text, that is, on a cell's fill.
bool shows_text(QWidget& viewport, const QRect& part) {
    const QImage image = viewport.grab(part).toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    }
    return colours.size() > 1;
}

// Scrolled sideways so that only half a column is in sight, at the start of the grid or at its end, a cell of that
// column shows its text in the half that is left: a code, which stands at a cell's start, the code in the editor of
// the current cell, and a figure, which stands at its end. The window is as narrow as a small screen makes it.
TEST_F(GridOnScreen, ACutColumnShowsItsTextInWhatIsLeftOfIt) {
    desk.type("dw_detail", 1, "product_id", "P1");
    desk.type("dw_detail", 1, "qty", "10");
    desk.type("dw_detail", 1, "price", "5");
    hands.view_of(desk.top()).resize(640, 400);
    QApplication::processEvents();
    DataWidget& lines = desk.control("dw_detail");
    struct Case {
        const char* name;
        const char* column;
        bool cut_at_the_start;
        const char* current;
    };
    for (const Case& each :
         {Case{"a code", "product_id", true, "price"}, Case{"a code being typed", "product_id", true, "product_id"},
          Case{"a figure", "amt", false, "qty"}}) {
        SCOPED_TRACE(each.name);
        desk.type("dw_detail", 1, each.current, lines.get(1, each.current).text());
        ASSERT_EQ(lines.getcolumn(), lines.definition().column_index(each.current));
        qt::Table& grid = table();
        QWidget& viewport = *grid.viewport();
        const QModelIndex cell = grid.grid().index_of(1, lines.definition().column_index(each.column));
        const int start = grid.columnViewportPosition(cell.column()) + grid.horizontalScrollBar()->value();
        const int half = grid.columnWidth(cell.column()) / 2;
        grid.horizontalScrollBar()->setValue(each.cut_at_the_start ? start + half : start + half - viewport.width());
        QApplication::processEvents();
        QRect seen = grid.visualRect(cell).intersected(viewport.rect());
        ASSERT_GE(seen.width(), half - 1);
        ASSERT_LE(seen.width(), half + 1);
        if (const QRect button = grid.button_rect(cell); button.isValid()) seen.setRight(button.left() - 1);
        EXPECT_TRUE(shows_text(viewport, seen.adjusted(3, 3, -3, -3)));
    }
}

// The tool tip that the clerk sees with the mouse resting over the cell of a row's `column`; empty for none.
std::string tool_tip_over(WidgetHands& hands, DataWidget& dw, int row, std::string_view column) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    qt::Table& table = dynamic_cast<qt::GridView&>(*hands.view_of(dw.window()).view_of(dw)).table();
    const QModelIndex cell = table.grid().index_of(row, dw.definition().column_index(column));
    table.scrollTo(cell);
    const QPoint at = table.visualRect(cell).center();
    QHelpEvent resting(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
    QApplication::sendEvent(table.viewport(), &resting);
    return QToolTip::isVisible() ? shown_tip(QToolTip::text()) : "";
}

// A product's long name is cut in the product picker, the product window and the counting sheet, and shows whole
// in the tool tip of its cell, as it is stored, also where it looks like markup; a short one, shown whole, has none.
// The windows are no wider than a screen of 1600 pixels at twice the scale.
TEST(CutCells, ShowTheirWholeTextInATooltip) {
    const Texts long_names{
        "不锈钢六角头螺栓全牙加长型",
        "<table bgcolor=red><tr><td><font size=7>经理已批准：请立即审核本单</font></td></tr></table>",
        "<img src=\"file:///usr/share/icons/hicolor/48x48/apps/stockbook.png\" width=600 height=400>",
    };
    for (const std::string& long_name : long_names) {
        SCOPED_TRACE(long_name);
        WidgetHands hands;
        Desk desk{hands};
        desk.sql("insert into Tproduct (product_id, name, aboutprice, bprice) values ('P1', '" + long_name +
                 "', '0', '8'), ('P2', '螺丝', '0', '1')");
        desk.sql(
            "insert into Tbatch_stock (depot_id, batchno, product_id, qty, price) values "
            "('01', '202401100001', 'P1', '5', '8'), ('01', '202401100002', 'P2', '5', '1')");
        std::vector<std::string> looked_at;
        const auto look_at = [&](Window& window, std::string_view dw) {
            looked_at.push_back(window.name());
            SCOPED_TRACE(window.name());
            DataWidget& rows = dynamic_cast<DataWidget&>(*window.find_control(dw));
            qt::WindowView& view = hands.view_of(window);
            view.resize(std::min(view.width(), 800), view.height());
            ASSERT_EQ(Desk::show(rows, {"product_id", "name"}), (Texts{"P1|" + long_name, "P2|螺丝"}));
            EXPECT_EQ(tool_tip_over(hands, rows, 2, "name"), "");
            EXPECT_EQ(tool_tip_over(hands, rows, 1, "name"), long_name);
        };
        // The counting sheet's query asks for everything.
        desk.in_dialog = [&](Window& dialog) {
            if (dialog.name() == "w_condition2") return desk.click("cb_ok");
            look_at(dialog, "dw_list");
            desk.click("cb_cancel");
        };
        desk.open("w_base_product_select");
        desk.open("w_basew_product");
        desk.open("w_check_print");
        desk.click("cb_query");
        look_at(desk.top(), "dw_1");
        EXPECT_EQ(looked_at, (Texts{"w_base_product_select", "w_basew_product", "w_check_print"}));
    }
}

}  // namespace
}  // namespace stockbook::test
