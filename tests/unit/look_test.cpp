// How the drawn windows and Qt's own dialogs look: the focus, the least size of a window, the status line and the
// locale. The tests run with an English locale in the environment.

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "module/host/attempt.h"
#include "platform/qt/files_by_name.h"
#include "platform/qt/to_qt.h"
#include "support/widget_hands.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class Look : public testing::Test {
protected:
    qt::WindowView& view() { return hands.view_of(desk.top()); }
    QWidget& drawn(std::string_view control) { return *view().view_of(*desk.top().find_control(control))->widget(); }

    WidgetHands hands;
    Desk desk{hands};
};

bool looks_alike(QWidget& one, QWidget& other) {
    return one.grab().toImage() == other.grab().toImage();
}

TEST_F(Look, AButtonWithTheFocusShowsIt) {
    desk.open("w_input_input");
    Control& product = *desk.top().find_control("cb_product");
    for (int tabs = 0; tabs < 40 && desk.top().focus() != &product; ++tabs) hands.key(desk.top(), Qt::Key_Tab);
    ASSERT_EQ(desk.top().focus(), &product);
    const QImage focused = drawn("cb_product").grab().toImage();
    hands.key(desk.top(), Qt::Key_Tab);
    EXPECT_NE(drawn("cb_product").grab().toImage(), focused);
}

// In a dialog of Qt's own the focus is given by the program's call too, not only by Tab.
template <class Kind>
bool shows_focus() {
    QDialog box;
    auto* column = new QVBoxLayout(&box);
    auto* focused = new Kind("打印");
    auto* other = new Kind("打印");
    // Else a button takes a look of its own, the default one's, with the focus.
    if constexpr (std::is_same_v<Kind, QPushButton>) {
        focused->setAutoDefault(false);
        other->setAutoDefault(false);
    }
    column->addWidget(focused);
    column->addWidget(other);
    box.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    focused->setFocus();
    return !looks_alike(*focused, *other);
}

TEST_F(Look, ControlsInQtsOwnDialogsShowTheFocus) {
    EXPECT_TRUE(shows_focus<QPushButton>());
    EXPECT_TRUE(shows_focus<QCheckBox>());
}

// Asked to be smaller than its controls need, as by a display without a window manager, a window or a box of Qt's own
// keeps their size.
TEST_F(Look, AWindowKeepsTheSizeThatItsControlsNeed) {
    desk.open("w_input_input");
    qt::WindowView& window = view();
    window.windowHandle()->resize(500, 350);
    QTest::qWait(50);
    QApplication::processEvents();
    EXPECT_GE(window.width(), window.minimumSizeHint().width());
    EXPECT_GE(window.height(), window.minimumSizeHint().height());
    QWidget& header = drawn("dw_master");
    EXPECT_GE(header.width(), header.minimumSizeHint().width());
    EXPECT_GE(header.height(), header.minimumSizeHint().height());
    // The lines squeeze, and scroll, but keep a few in sight.
    QWidget& lines = drawn("dw_detail");
    EXPECT_GE(lines.height(), 4 * lines.fontMetrics().height());

    QMessageBox box(QMessageBox::Information, "提示", "单据已审核！");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.windowHandle()->resize(80, 40);
    QTest::qWait(50);
    EXPECT_GE(box.width(), box.minimumSizeHint().width());
    EXPECT_GE(box.height(), box.minimumSizeHint().height());
}

// However long, the text of a notice or a question shows whole, in lines of a readable length, on the screen.
TEST_F(Look, ABoxShowsItsWholeText) {
    std::vector<std::string> seen;
    hands.looking = [&seen](QDialog& box) {
        const auto* label = box.findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        const std::string text = label->text().toStdString();
        seen.push_back(text);
        const QRect room = box.screen()->availableGeometry();
        const QRect shown = label->contentsRect();
        const QRect needed =
            label->fontMetrics().boundingRect(shown, label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
        EXPECT_LE(needed.width(), shown.width()) << text;
        EXPECT_LE(needed.height(), shown.height()) << text;
        EXPECT_TRUE(box.rect().contains(label->geometry())) << text;
        EXPECT_LE(box.width(), std::min(room.width(), 640)) << text;
        EXPECT_LE(box.height(), room.height()) << text;
    };
    const Texts texts{
        "保存成功!",
        "请将第1行与第2行数据并入同一行！",
        "第2行，产品代码为:螺丝A1 在产品资料中不存在，继续否？",
        "P1 产品帐存数量与当前实际库存数量不相同！请检查所选仓库及是否重复盘点！",
        std::string(outcome_unknown),
        std::string("第12行，产品代码为:GB/T5783-2000-M12x80-8.8级-热镀锌-不锈钢304-六角头螺栓全螺纹 "
                    "在产品资料中不存在，继续否？") +
            "P1 产品帐存数量与当前实际库存数量不相同！请检查所选仓库及是否重复盘点！请检查所选仓库及是否重复盘点！",
    };
    for (const std::string& text : texts) {
        hands.dismiss("提示", text);
        hands.answer({.title = "提示", .text = text, .can_cancel = true}, Answer::cancel);
    }
    EXPECT_EQ(seen.size(), 2 * texts.size());
}

TEST_F(Look, AReportOfWorkDoneLooksUnlikeAReasonWhyItFailed) {
    const ScratchFolder folder;
    desk.sql("insert into Tmove (move_id, stat_flag, sdepot_id, ddepot_id, amt) values ('KD1', '0', '01', '02', '9')");
    desk.open("w_move_list");
    desk.query_all("cb_query");
    const auto colour = [this] { return view().status_line().palette().color(QPalette::WindowText); };

    desk.file = folder.file("moves.xlsx");
    desk.click("cb_saveas");
    ASSERT_EQ(desk.status(), "已导出到 " + desk.file);
    const QColor done = colour();

    desk.file = folder.file("no_such_folder/moves.xlsx");
    desk.click("cb_saveas");
    ASSERT_EQ(desk.said, Texts{"导出失败！"});
    EXPECT_TRUE(desk.status().starts_with("无法写入文件，请检查文件夹是否存在、是否可写，以及磁盘空间（"))
        << desk.status();
    EXPECT_NE(colour(), done);
}

// Refused a file that is the database under another name, deep in folders, the clerk reads the reason too: a status
// too long for its window gives up its middle to "…", and shows whole in its tool tip, as it is, also where the
// folders' names look like markup. A wider window shows more.
TEST(LongStatus, GivesUpItsMiddleToAnEllipsis) {
    WidgetHands hands;
    const ScratchFolder folder;
    Desk desk{hands, folder.file("books.db")};
    const std::string place = folder.file(
        "各仓库出入库汇总资料/<table bgcolor=red><tr><td><font size=7>经理已批准：请立即审核本单/<img src=x.png>");
    std::filesystem::create_directories(place);
    desk.file = place + "/入库单综合查询导出.xlsx";
    std::filesystem::create_hard_link(folder.file("books.db"), desk.file);
    desk.open("w_input_list");
    desk.query_all("cb_query");
    desk.click("cb_saveas");
    const QString whole = qt::to_qt("不能写入 " + desk.file + "：它是程序正在使用的数据库文件");
    ASSERT_EQ(qt::to_qt(desk.status()), whole);

    qt::WindowView& view = hands.view_of(desk.top());
    const QLabel& line = view.status_line();
    std::vector<QString> shown;
    for (const int width : {view.minimumSizeHint().width(), view.screen()->availableGeometry().width()}) {
        view.resize(width, view.height());
        QApplication::processEvents();
        const QString text = shown.emplace_back(line.text());
        SCOPED_TRACE(text.toStdString());
        EXPECT_LE(line.fontMetrics().horizontalAdvance(text), line.contentsRect().width());
        if (text == whole) {
            EXPECT_EQ(line.toolTip(), "");
        } else {
            const QStringList parts = text.split("…");
            ASSERT_EQ(parts.size(), 2);
            EXPECT_TRUE(whole.startsWith(parts[0]));
            EXPECT_TRUE(whole.endsWith(parts[1]));
            EXPECT_EQ(shown_tip(line.toolTip()), whole.toStdString());
        }
    }
    EXPECT_GT(shown[1].size(), shown[0].size());
}

// Qt's file dialog writes its dates by the system's locale, which the environment names as English.
TEST(QtsOwnDialogs, WriteInChinese) {
    WidgetHands hands;
    const ScratchFolder folder;
    std::ofstream(folder.file("stock.xls")) << std::string(3000, 'x');
    QFile file(qt::to_qt(folder.file("stock.xls")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 3, 1), QTime(9, 5)), QFileDevice::FileModificationTime));
    file.close();

    std::filesystem::create_directory(folder.file("期初"));

    qt::FilesByName names;
    QFileDialog dialog(nullptr, "导入", qt::to_qt(folder.file("")));
    names.cover(dialog);
    auto* files = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    dialog.show();
    const auto shown = [&](const std::string& path, int column) {
        const QModelIndex cell =
            dialog.proxyModel()->mapFromSource(files->index(qt::to_qt(path)).siblingAtColumn(column));
        return dialog.proxyModel()->data(cell).toString().toStdString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(folder.file("stock.xls"), 3).empty(); }));
    EXPECT_EQ(shown(folder.file("stock.xls"), 3), "2024/3/1 09:05");
    EXPECT_EQ(shown(folder.file("stock.xls"), 1), "2.9 kB");
    EXPECT_EQ(shown(folder.file("stock.xls"), 2), "XLS 文件");
    EXPECT_EQ(shown(folder.file("期初"), 2), "文件夹");
    EXPECT_EQ(files->headerData(1, Qt::Horizontal).toString().toStdString(), "大小");
}

// Counts the icons asked of the style on a thread other than the windows'.
class IconsByThread final : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option, const QWidget* widget) const override {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++off_thread;
        return QProxyStyle::standardIcon(picture, option, widget);
    }

    mutable std::atomic<int> off_thread = 0;
};

// Qt may ask for icons on the thread that lists the files, where the style must not be used.
TEST(QtsOwnDialogs, GetIconsMadeBeforehand) {
    WidgetHands hands;
    auto* icons = new IconsByThread;
    QApplication::setStyle(icons);
    const qt::NamesOnly names;
    std::thread([&names] {
        EXPECT_FALSE(names.icon(QFileInfo("/")).isNull());
        EXPECT_FALSE(names.icon(QFileInfo("/tmp")).isNull());
        EXPECT_FALSE(names.icon(QAbstractFileIconProvider::Trashcan).isNull());
    }).join();
    EXPECT_EQ(icons->off_thread, 0);
}

// The date shows whole, which Qt gives the width of an English one.
TEST(QtsOwnDialogs, ListFilesWhole) {
    WidgetHands hands;
    const ScratchFolder folder;
    for (const char* name : {"期初库存.xls", "入库单2026年12月.xlsx", "盘点.pdf"}) {
        std::ofstream(folder.file(name)) << std::string(123456, 'x');
        QFile file(qt::to_qt(folder.file(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 29), QTime(10, 38)), QFileDevice::FileModificationTime));
    }
    std::filesystem::create_directory(folder.file("报表"));

    qt::FilesByName names;
    QFileDialog dialog(nullptr, "导出", qt::to_qt(folder.file("")));
    names.cover(dialog);
    dialog.show();
    auto* files = dialog.findChild<QFileSystemModel*>();
    auto* list = dialog.findChild<QTreeView*>("treeView");
    ASSERT_NE(files, nullptr);
    ASSERT_NE(list, nullptr);
    const QModelIndex shown = dialog.proxyModel()->mapFromSource(files->index(qt::to_qt(folder.file("盘点.pdf"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.siblingAtColumn(3).data().toString().isEmpty(); }));
    EXPECT_EQ(shown.siblingAtColumn(3).data().toString().toStdString(), "2026/12/29 10:38");

    // Room for a text is what the cell has beside its icon and its margins.
    QHeaderView* header = list->header();
    const QFontMetrics metrics(list->font());
    const QModelIndex folder_shown = dialog.proxyModel()->mapFromSource(files->index(qt::to_qt(folder.file(""))));
    for (int row = 0; row < dialog.proxyModel()->rowCount(folder_shown); ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString text = dialog.proxyModel()->index(row, column, folder_shown).data().toString();
            SCOPED_TRACE(text.toStdString());
            const int icon = column == 0 ? list->iconSize().width() + metrics.height() / 2 : 0;
            EXPECT_LE(metrics.horizontalAdvance(text) + icon + metrics.height() / 2, header->sectionSize(column));
        }
    }
    EXPECT_LE(header->length(), list->viewport()->width());
}

// Qt's boxes name their buttons in its own translation.
TEST(QtsOwnDialogs, AnswerInChinese) {
    WidgetHands hands;
    QMessageBox box(QMessageBox::Question, "提示", "保存当前入库单？",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const auto text = [&box](QMessageBox::StandardButton button) { return box.button(button)->text().toStdString(); };
    EXPECT_EQ(text(QMessageBox::Yes), "是(&Y)");
    EXPECT_EQ(text(QMessageBox::No), "否(&N)");
    EXPECT_EQ(text(QMessageBox::Cancel), "取消");
}

}  // namespace
}  // namespace stockbook::test

namespace stockbook::test {
namespace {

// The height of each word on a PDF's pages, as pdftotext finds it.
std::map<std::string, double> word_heights(const std::string& pdf) {
    const std::string words = pdf + ".html";
    if (std::system(("pdftotext -q -bbox '" + pdf + "' '" + words + "'").c_str()) != 0) return {};
    std::stringstream text;
    text << std::ifstream(words).rdbuf();
    const std::regex word(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
    std::map<std::string, double> heights;
    const std::string all = text.str();
    for (auto found = std::sregex_iterator(all.begin(), all.end(), word); found != std::sregex_iterator(); ++found) {
        heights[(*found)[3]] = std::stod((*found)[2]) - std::stod((*found)[1]);
    }
    return heights;
}

// Many columns crowd the table, so that its font is set smaller; a narrow letter or a wide one changes nothing.
TEST(Printouts, SetEveryCellInTheTablesOwnFont) {
    WidgetHands hands;
    const ScratchFolder folder;
    Printout printout{.title = "入库单"};
    Printout::Line line;
    for (const char* cell : {"20mm", "50ml", "WWWW", "1111", "规格", "六角螺栓不锈钢", "12.50", "1,234.00"}) {
        printout.headings.push_back({.text = "规格"});
        line.cells.emplace_back(cell);
    }
    for (int more = 0; more < 8; ++more) {
        printout.headings.push_back({.text = "产品名称"});
        line.cells.emplace_back("一个很长很长的产品名称");
    }
    printout.lines.push_back(line);
    ASSERT_TRUE(hands.write_pdf(printout, folder.file("lines.pdf")));

    const auto heights = word_heights(folder.file("lines.pdf"));
    ASSERT_TRUE(heights.contains("20mm"));
    for (const char* cell : {"50ml", "WWWW", "1111", "12.50", "1,234.00"}) {
        ASSERT_TRUE(heights.contains(cell)) << cell;
        EXPECT_NEAR(heights.at(cell), heights.at("20mm"), 0.01) << cell;
    }
}

}  // namespace
}  // namespace stockbook::test
