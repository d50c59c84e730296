// The keys and clicks that replay scripts have no step for, on the drawn windows.

#include <QTest>
#include <fstream>

#include "app/main_window.h"
#include "platform/qt/grid_view.h"
#include "support/widget_hands.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class Keyboard : public testing::Test {
protected:
    Keyboard() {
        desk.sql(
            "insert into Tproduct (product_id, name, aboutprice, bprice) values "
            "('P1', '螺丝', '0', '8'), ('P2', '垫片', '0', '1'), ('P3', '螺母', '0', '2')");
        desk.open("w_input_input");
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { hands.key(desk.top(), key, modifiers); }
    void write(const std::string& text) { hands.write(desk.top(), text); }

    std::string focus() {
        const auto* dw = dynamic_cast<DataWidget*>(desk.top().focus());
        if (!dw) return desk.top().focus()->name();
        return dw->name() + " " + std::to_string(dw->getrow()) + " " + dw->definition().columns[dw->getcolumn()].name;
    }

    WidgetHands hands;
    Desk desk{hands};
};

TEST_F(Keyboard, EnterAndTabWalkTheEditableCells) {
    Texts visited;
    for (const Qt::Key each : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Return, Qt::Key_Tab, Qt::Key_F2,
                               Qt::Key_Backtab, Qt::Key_Down, Qt::Key_Return, Qt::Key_Tab}) {
        key(each);
        visited.push_back(focus());
    }
    EXPECT_EQ(visited,
              (Texts{"dw_master 1 inputdate", "dw_master 1 depart_id", "dw_master 1 duty_person",
                     "dw_detail 1 product_id", "dw_detail 1 qty", "dw_detail 2 product_id", "dw_detail 1 product_date",
                     "dw_detail 2 product_date", "dw_detail 2 product_date", "cb_product"}));
}

// Enter on a line's last editable cell goes on to the next line, and on the last line stays; F2 adds a line.
TEST_F(Keyboard, EnterGoesOnFromALinesLastCellToTheNextLine) {
    for (const char* window : {"w_input_input", "w_output_input", "w_move_input", "w_check_input"}) {
        desk.open(window);
        desk.type("dw_detail", 1, "product_id", "P1");
        key(Qt::Key_F2);
        desk.type("dw_detail", 2, "product_id", "P2");
        auto& lines = desk.control("dw_detail");
        desk.type("dw_detail", 1, "product_date", "2024-02-01");
        key(Qt::Key_Return);
        EXPECT_EQ(focus(), "dw_detail 2 product_id") << window;
        desk.type("dw_detail", 2, "product_date", "2024-02-02");
        key(Qt::Key_Return);
        EXPECT_EQ(focus(), "dw_detail 2 product_date") << window;
        EXPECT_EQ(lines.rowcount(), 2) << window;
        EXPECT_EQ(lines.get(2, "product_date").text(), "2024-02-02") << window;
        key(Qt::Key_F2);
        EXPECT_EQ(focus(), "dw_detail 3 product_id") << window;
    }
}

TEST_F(Keyboard, EveryWayOutCommitsTheEditAndARefusedOneStopsIt) {
    desk.type("dw_detail", 1, "product_id", "P1");
    auto& lines = desk.control("dw_detail");
    desk.reply = Answer::cancel;
    const std::vector<std::function<void()>> ways_out{
        [&] { key(Qt::Key_Escape); },
        [&] { hands.close(desk.top()); },
        [&] { desk.click("cb_pre"); },
        [&] { hands.click_row(desk.control("dw_master"), 1, false); },
    };
    for (int qty = 2; const auto& way_out : ways_out) {
        desk.type("dw_detail", 1, "qty", "1");
        desk.said.clear();
        write("x");
        way_out();
        EXPECT_EQ(focus(), "dw_detail 1 qty");
        EXPECT_EQ(desk.said, Texts{});

        write(std::to_string(++qty));
        way_out();
        EXPECT_EQ(lines.get(1, "qty").text(), std::to_string(qty));
        EXPECT_EQ(desk.control("dw_master").get(1, "amt").text(), std::to_string(qty * 8));
    }
}

TEST_F(Keyboard, AnAccessKeySavesWhatIsStillBeingTyped) {
    desk.type("dw_detail", 1, "product_id", "P1");
    key(Qt::Key_Return);
    write("7");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&hands.view_of(desk.top())));
    key(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !desk.said.empty(); }, 60'000));
    EXPECT_EQ(desk.sql("select qty, amt from Tinput natural join Tinput_product"), Texts{"7|56"});
}

// Once a button's work is over and its window stays, the keys go on in the cell where they were, so that a digit is
// typed there and Enter does not press the button again; unless the work has sent them to a field that it refused.
TEST_F(Keyboard, AfterEachButtonTheFocusIsBackInTheCell) {
    for (const char* window : {"w_input_input", "w_output_input", "w_move_input", "w_check_input"}) {
        desk.open(window);
        desk.type("dw_detail", 1, "product_id", "P1");
        key(Qt::Key_Return);
        for (const char* button : {"cb_save", "cb_check", "cb_next", "cb_pre"}) {
            desk.click(button);
            EXPECT_NE(dynamic_cast<DataWidget*>(desk.top().focus()), nullptr) << window << " " << button;
        }
        if (std::string_view(window) == "w_input_input") {
            EXPECT_EQ(focus(), "dw_detail 1 qty");
        }
        desk.click("cb_exit");
    }
}

TEST_F(Keyboard, ALatePressDoesNothingBehindADialog) {
    auto& late = desk.control<Button>("cb_exit");
    desk.in_dialog = [&](Window& /*picker*/) {
        hands.press(late);
        desk.click("cb_cancel");
    };
    hands.click_cell_button(desk.control("dw_detail"), 1, 0);
    EXPECT_EQ(desk.said, Texts{});
    EXPECT_EQ(desk.top().name(), "w_input_input");
}

// Down goes from the search box to the list. Space picks a row, and Shift reaches from the row picked last, or where
// none is, from the row where the cursor stood.
TEST_F(Keyboard, ProductsArePickedWithoutTheMouse) {
    const auto picked_by = [this](const std::function<void()>& keys) {
        desk.close_all();
        desk.open("w_input_input");
        desk.in_dialog = [&](Window& /*picker*/) {
            keys();
            key(Qt::Key_Return);
        };
        hands.click_row(desk.control("dw_detail"), 1, false);
        key(Qt::Key_F4);
        return Desk::show(desk.control("dw_detail"), {"product_id"});
    };
    EXPECT_EQ(picked_by([this] {
                  write("螺");
                  key(Qt::Key_Down);
                  key(Qt::Key_Space);
                  key(Qt::Key_Down, Qt::ShiftModifier);
              }),
              (Texts{"P1", "P3"}));
    EXPECT_EQ(picked_by([this] {
                  key(Qt::Key_Down);
                  key(Qt::Key_Down, Qt::ShiftModifier);
              }),
              (Texts{"P1", "P2"}));
}

TEST_F(Keyboard, TheRightButtonAddsALine) {
    DataWidget& lines = desk.control("dw_detail");
    QWidget* cells = dynamic_cast<qt::GridView&>(*hands.view_of(desk.top()).view_of(lines)).table().viewport();
    QContextMenuEvent right_click(QContextMenuEvent::Mouse, {50, 200}, cells->mapToGlobal(QPoint(50, 200)));
    QApplication::sendEvent(cells, &right_click);
    EXPECT_EQ(focus(), "dw_detail 2 product_id");
}

TEST_F(Keyboard, NoOtherRowStaysHighlightedAfterASort) {
    desk.in_dialog = [this](Window& /*picker*/) {
        DataWidget& products = desk.control("dw_list");
        hands.click_row(products, 1, false);
        products.sort({{.column = "product_id", .descending = true}});
        EXPECT_TRUE(products.selected_rows().empty());
        key(Qt::Key_Return);
    };
    hands.click_cell_button(desk.control("dw_detail"), 1, 0);
    EXPECT_EQ(Desk::show(desk.control("dw_detail"), {"product_id"}), Texts{"P3"});
}

// The main window's fifteen buttons stand in five groups side by side, each a column of three; Tab goes down a
// column, and the arrows go where they point.
TEST(MainWindowKeys, ArrowsMoveAmongTheButtonsAsTheyStand) {
    WidgetHands hands;
    Desk desk{hands};
    desk.host().desktop().open(std::make_shared<MainWindow>(desk.host()));
    Texts visited;
    for (const Qt::Key each : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_Up, Qt::Key_Left,
                               Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down,
                               Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Tab}) {
        hands.key(desk.top(), each);
        visited.push_back(desk.top().focus()->name());
    }
    EXPECT_EQ(visited, (Texts{"w_output_input", "w_output_check", "w_input_check", "w_input_input", "w_input_input",
                              "w_input_input", "w_output_input", "w_move_input", "w_check_input", "w_check_start",
                              "w_check_start", "w_check_print", "w_check_end", "cb_exit", "w_check_end", "w_check_list",
                              "w_check_start"}));
}

TEST(HelpPage, IsFoundByAnAddressWithBackslashes) {
    const ScratchFolder folder;
    std::filesystem::create_directory(folder.file("video"));
    EXPECT_TRUE(qt::page_url(folder.file(R"(\video\a#1.html)")).isEmpty());
    std::ofstream(folder.file("video/a#1.html")) << "<p>";
    EXPECT_EQ(qt::page_url(folder.file(R"(\video\a#1.html)")).toLocalFile().toStdString(),
              folder.file("video/a#1.html"));
}

// A page that is not there is named as the file that was looked for.
TEST_F(AtADesk, AMissingHelpPageIsNamedByItsFile) {
    const ScratchFolder folder;
    desk.host().globals().gs_videopath = folder.file(R"(帮助 视频\)");
    desk.open("w_input_input");
    desk.click("cb_video");
    EXPECT_EQ(desk.status(), "找不到或无法打开页面：" + folder.file("帮助 视频/video/inputstart.html"));
}

}  // namespace
}  // namespace stockbook::test
