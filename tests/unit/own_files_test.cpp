// The clerk picks the database itself, its log or another name for one of them as the file to write: an export, a PDF
// and the print dialog's file are all refused, with the reason in the status line, and the books stay whole.

#include <QPrintDialog>
#include <filesystem>
#include <fstream>

#include "platform/qt/qt_screen.h"
#include "platform/sqlite/sqlite.h"
#include "support/widget_hands.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

namespace fs = std::filesystem;

bool is_sqlite_file(const std::string& path) {
    std::string header(16, '\0');
    std::ifstream(path, std::ios::binary).read(header.data(), 16);
    return header == std::string("SQLite format 3\0", 16);
}

// The database, its log and shared memory, a symbolic and a hard link to it.
std::vector<std::string> own_files(const std::string& database, const ScratchFolder& folder) {
    fs::create_symlink(database, folder.file("link.xlsx"));
    fs::create_hard_link(database, folder.file("hard.pdf"));
    return {database, database + "-wal", database + "-shm", folder.file("link.xlsx"), folder.file("hard.pdf")};
}

void expect_refused(const std::string& status, const std::string& path) {
    EXPECT_EQ(status, "不能写入 " + path + "：它是程序正在使用的数据库文件");
}

TEST(OwnFiles, AreNeitherExportedNorPrintedTo) {
    WidgetHands hands;
    Desk desk(hands);
    const ScratchFolder folder;
    const std::string database = desk.host().sqlca().connection().description();
    desk.sql("insert into Toutput (output_id, stat_flag, depot_id, amt) values ('KO1', '0', '01', '25')");
    desk.sql(
        "insert into Toutput_product (output_id, serial_no, product_id, qty, price) values ('KO1', 1, 'P1', 2, 1)");
    const std::vector<std::string> files = own_files(database, folder);
    desk.open("w_output_list");
    desk.query_all("cb_query");
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        desk.file = path;
        desk.click("cb_saveas");
        expect_refused(desk.status(), path);
    }
    desk.click("cb_modify");
    desk.in_dialog = [&](Window& /*dialog*/) {
        for (const std::string& path : files) {
            SCOPED_TRACE(path);
            desk.file = path;
            desk.click("cb_pdf");
            expect_refused(desk.status(), path);
        }
        desk.file = folder.file("issue.pdf");
        desk.click("cb_pdf");
        EXPECT_EQ(desk.status(), "已保存到 " + desk.file);
        desk.click("cb_cancel");
    };
    desk.click("cb_print");
    EXPECT_TRUE(fs::exists(folder.file("issue.pdf")));
    EXPECT_TRUE(is_sqlite_file(database));
    EXPECT_EQ(desk.sql("select count(*) from Toutput_product"), Texts{"1"});
}

// The print dialog is answered as a clerk would who prints to a file.
struct PrintingToFile : qt::QtScreen {
    int run_box(QDialog& box) override {
        dynamic_cast<QPrintDialog&>(box).printer()->setOutputFileName(QString::fromStdString(file));
        box.QDialog::done(QDialog::Accepted);
        return box.result();
    }

    std::string file;
};

TEST(OwnFiles, AreNotThePrintersFile) {
    const ScratchFolder folder;
    const std::string database = folder.file("books.db");
    const auto connection = connect_sqlite(database);
    connection->begin();
    connection->run("create table t (a)", {}, {});
    connection->commit();
    PrintingToFile screen;
    Desktop desktop(screen, connection.get());
    const Printout printout{.title = "出库单"};
    for (const std::string& path : own_files(database, folder)) {
        SCOPED_TRACE(path);
        screen.file = path;
        EXPECT_FALSE(desktop.print(printout));
        expect_refused(desktop.status(), path);
    }
    screen.file = folder.file("printed.pdf");
    EXPECT_TRUE(desktop.print(printout));
    EXPECT_TRUE(fs::exists(screen.file));
    EXPECT_TRUE(is_sqlite_file(database));
    EXPECT_NO_THROW(connection->run("select a from t", {}, {}));
}

}  // namespace
}  // namespace stockbook::test
