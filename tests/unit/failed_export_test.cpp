// A file that an export or a PDF would replace stays as it was when the writing fails, and nothing is left beside it;
// the library's own words follow the clerk's reason instead of going to standard error.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/widget_hands.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

namespace fs = std::filesystem;

// Binary mode gives the bytes untranslated. A missing file reads as "", just like an empty one.
std::string content(const std::string& path) {
    std::ostringstream read;
    read << std::ifstream(path, std::ios::binary).rdbuf();
    return read.str();
}

// Folder iteration has no fixed order, so the names are sorted before whole lists are compared. A
// temporary file left behind would show up as an extra name.
Texts files_in(const ScratchFolder& folder) {
    Texts names;
    for (const auto& entry : fs::directory_iterator(folder.file(""))) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
}

class Export : public AtADesk {
protected:
    Export() {
        desk.sql("insert into Tinput (input_id, stat_flag, depot_id, duty_person) values ('KI1', '0', '01', '张三')");
        desk.open("w_input_list");
        desk.query_all("cb_query");
        // The unnamed stream closes at the end of this statement, so the text is on disk before a
        // test body runs.
        std::ofstream(folder.file("list.xlsx")) << "kept";
    }

    // What the export said, and wrote to standard error.
    std::string export_to(const std::string& path) {
        desk.file = path;
        desk.said.clear();
        // The capture redirects the process's own standard error, so what a C library prints there
        // is caught too. It has to be ended by GetCapturedStderr before another can start.
        testing::internal::CaptureStderr();
        desk.click("cb_saveas");
        return testing::internal::GetCapturedStderr();
    }

    const ScratchFolder folder;
};

// A name that any clerk can store, longer than a workbook's cell takes.
TEST_F(Export, ThatFailsLeavesTheFileAsItWas) {
    // 32768 characters are one more than the 32767 that a cell takes. The fixture's query has
    // already read the row, so the list is queried again to bring the long name in.
    desk.sql("update Tinput set duty_person = '" + std::string(32768, 'x') + "'");
    desk.query_all("cb_query");
    EXPECT_EQ(export_to(folder.file("list.xlsx")), "");
    EXPECT_EQ(desk.said, Texts{"导出失败！"});
    EXPECT_EQ(desk.status(), "有文字超过了单元格的上限 (32767 个字符)");
    EXPECT_EQ(content(folder.file("list.xlsx")), "kept");
    EXPECT_EQ(files_in(folder), Texts{"list.xlsx"});
}

TEST_F(Export, ToAMissingFolderGivesTheLibrarysWordsInBrackets) {
    const std::string path = folder.file("missing/list.xlsx");
    EXPECT_EQ(export_to(path), "");
    EXPECT_EQ(desk.said, Texts{"导出失败！"});
    EXPECT_EQ(desk.status(),
              "无法写入文件，请检查文件夹是否存在、是否可写，以及磁盘空间（[ERROR] workbook_close(): Error "
              "creating '" +
                  path + "'. System error = No such file or directory）");
}

TEST_F(Export, ThatSucceedsTakesTheFilesPlace) {
    // The mode is narrowed to 0600 so that the check below can tell whether the new file took it
    // over: under the common umask of 022 a freshly created file would have 0644.
    fs::permissions(folder.file("list.xlsx"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(export_to(folder.file("list.xlsx")), "");
    EXPECT_EQ(desk.said, Texts{});
    EXPECT_TRUE(content(folder.file("list.xlsx")).starts_with("PK"));
    EXPECT_EQ(fs::status(folder.file("list.xlsx")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(files_in(folder), Texts{"list.xlsx"});
}

TEST(Pdf, TakesTheFilesPlaceOnlyOnceWritten) {
    WidgetHands hands;
    Desk desk(hands);
    const ScratchFolder folder;
    std::ofstream(folder.file("receipt.pdf")) << "kept";
    desk.sql("insert into Tinput (input_id, stat_flag, depot_id, amt) values ('KI1', '0', '01', '25')");
    desk.open("w_input_list");
    desk.query_all("cb_query");
    desk.click("cb_modify");
    // Set before cb_print is clicked, because it works the dialog which that click opens. The same
    // dialog first meets a missing folder and then writes the file, so a failed attempt must leave
    // it usable.
    desk.in_dialog = [&](Window& /*dialog*/) {
        desk.file = folder.file("missing/receipt.pdf");
        desk.click("cb_pdf");
        desk.file = folder.file("receipt.pdf");
        desk.click("cb_pdf");
        desk.click("cb_cancel");
    };
    desk.click("cb_print");
    EXPECT_EQ(desk.said, Texts{"无法写入文件 " + folder.file("missing/receipt.pdf")});
    EXPECT_TRUE(content(folder.file("receipt.pdf")).starts_with("%PDF"));
    EXPECT_EQ(files_in(folder), Texts{"receipt.pdf"});
}

}  // namespace
}  // namespace stockbook::test
