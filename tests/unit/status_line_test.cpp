// Where the module refuses in silence, the clerk is still told why.

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "app/database.h"
#include "platform/workbook.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class StatusLine : public AtADesk {
protected:
    // Searches for a part of the status, so a check doesn't depend on the rest of the message.
    bool says(std::string_view part) { return desk.status().find(part) != std::string::npos; }
};

// The steps run on one window, and each refusal must replace the status that the one before it
// left. The setup provides two of the causes: depot 02 is marked with check_flag 'y', and the
// right named 'update' is gone before cb_check is pressed.
TEST_F(StatusLine, GivesTheReasonForEachSilentRefusal) {
    desk.sql("update Tdepot set check_flag = 'y' where depot_id = '02'; delete from Tright where name = 'update'");
    desk.open("w_input_input");

    desk.type("dw_master", 1, "depot_id", "02");
    EXPECT_TRUE(says("正在盘点"));
    desk.type("dw_master", 1, "depot_id", "99");
    EXPECT_TRUE(says("不存在"));
    desk.type("dw_detail", 1, "qty", "十");
    EXPECT_TRUE(says("不是有效的数字"));
    desk.click("cb_check");
    EXPECT_TRUE(says("“审核”的权限"));
    desk.click("cb_video");
    EXPECT_TRUE(says("inputstart.html"));
    // An accepted entry must clear the reason left by cb_video. The empty list of messages then
    // shows that none of the five refusals opened a box.
    desk.type("dw_detail", 1, "qty", "10");
    EXPECT_EQ(desk.status(), "");
    EXPECT_EQ(desk.said, Texts{});
}

TEST_F(StatusLine, SaysThatAMaintenanceWindowHasNoDocumentLeft) {
    desk.sql("insert into Tinput (input_id, stat_flag, depot_id) values ('KI1', '0', '01')");
    desk.open("w_input_list");
    desk.query_all("cb_query");
    desk.click("cb_modify");
    desk.click("cb_delete");
    // The loop below means nothing unless the document is really gone, so a failure here ends the
    // test.
    ASSERT_EQ(desk.said, (Texts{"删除当前单据？", "保存成功!"}));

    for (const auto* button : {"cb_delete", "cb_check", "cb_red", "cb_save", "cb_print"}) {
        // Cleared before each press, so that the text left by one button cannot pass for the
        // answer of the next.
        desk.host().desktop().status("");
        desk.click(button);
        EXPECT_TRUE(says("没有单据")) << button;
    }
    // Still the question and the success message from the deletion: none of the five buttons added
    // a box.
    EXPECT_EQ(desk.said.size(), 2);
}

TEST_F(StatusLine, OutlivesAnAuditWindowThatCouldNotRetrieve) {
    desk.sql("drop table Tinput");
    desk.open("w_input_check");
    EXPECT_TRUE(desk.host().desktop().windows().empty());
    EXPECT_TRUE(says("Tinput"));
}

// A receipt with a line, being entered on a file of its own.
struct ReceiptOnAFile {
    ReceiptOnAFile() {
        desk.sql("insert into Tproduct (product_id, name, bprice) values ('P1', '螺丝', '8')");
        desk.open("w_input_input");
        desk.type("dw_detail", 1, "product_id", "P1");
    }

    ScratchFolder folder;
    std::unique_ptr<Hands> hands = make_plain_hands();
    // Declared last because its initializer uses both members above. Members are destroyed in
    // reverse order, so the desk goes before its hands and its folder.
    Desk desk{*hands, folder.file("books.db")};
};

// The wait for the lock shows while it lasts, and is over when the press fails.
TEST(LockedFile, FailsTheSaveUntilItIsFreeAgain) {
    ReceiptOnAFile at;
    Desk& desk = at.desk;
    {
        Transaction other(connect(at.folder.file("books.db")));
        // Held until the end of this block, so the first save meets a locked file and the second,
        // after the block, a free one.
        const UnitOfWork holding_the_lock(other);
        desk.click("cb_save");
        EXPECT_NE(desk.status().find("锁定"), std::string::npos);
        EXPECT_EQ(desk.waits, Texts{"正在等待数据库……"});
        EXPECT_FALSE(desk.waiting_now);
    }
    desk.click("cb_save");
    EXPECT_EQ(desk.said, (Texts{"保存失败!", "保存成功!"}));
    // One line rather than two: the failed save left nothing behind, and the second stored the
    // receipt that was still in the window.
    EXPECT_EQ(desk.sql("select count(*) from Tinput_product"), Texts{"1"});
}

// Work committed to a file that has left its path, or to a log that is gone, would be lost without a word.
TEST(MovedFile, FailsTheSaveAndSaysWhy) {
    const std::map<std::string, std::function<void(const ScratchFolder&)>> faults{
        {"removed", [](const ScratchFolder& folder) { std::filesystem::remove(folder.file("books.db")); }},
        {"replaced",
         [](const ScratchFolder& folder) {
             // The temporary transaction ends with this statement, before the rename puts its file
             // in place of the one the desk has open.
             Transaction(connect(folder.file("other.db"))).execute("create table Tother (id bigint)");
             std::filesystem::rename(folder.file("other.db"), folder.file("books.db"));
         }},
        {"log removed", [](const ScratchFolder& folder) { std::filesystem::remove(folder.file("books.db-wal")); }},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        ReceiptOnAFile at;
        Desk& desk = at.desk;
        // This save must succeed before the fault is made. The new quantity then gives the second
        // save something to write.
        desk.click("cb_save");
        desk.type("dw_detail", 1, "qty", "2");
        fault(at.folder);
        desk.click("cb_save");
        EXPECT_EQ(desk.said, (Texts{"保存成功!", "保存失败!"}));
        EXPECT_NE(desk.status().find("已被移走、删除或替换"), std::string::npos) << desk.status();
    }
}

// Opening a pipe that nobody writes to never returns.
TEST(WorkbookReader, IsGivenUpWhenItHangs) {
    const ScratchFolder folder;
    ASSERT_EQ(mkfifo(folder.file("hangs.xls").c_str(), 0600), 0);
    EXPECT_THROW(read_worksheet(folder.file("hangs.xls"), 3, std::chrono::milliseconds(500)), WorkbookError);
}

}  // namespace
}  // namespace stockbook::test
