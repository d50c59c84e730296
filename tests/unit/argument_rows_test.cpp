// Many rows bound as one argument come back cell for cell, whatever the cells hold, and rows inserted together take
// the keys that the database holds for them. STOCKBOOK_DATABASE names the database.

#include <algorithm>

#include "app/columns.h"
#include "module/host/base_controls.h"
#include "platform/many_rows.h"
#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

using namespace std::string_literals;

class ArgumentRows : public testing::Test {
protected:
    std::unique_ptr<Hands> hands = make_plain_hands();
    Desk desk{*hands, named_database()};

    std::vector<Record> read_back(const std::vector<Record>& rows) {
        Transaction& sqlca = desk.host().sqlca();
        const Dialect& dialect = sqlca.connection().dialect();
        std::vector<Record> read;
        sqlca.select("select r.c0, r.c1, r.n from " + dialect.argument_rows(2) + " order by r.n desc",
                     dialect.row_arguments({rows, 2}), [&read](Record& row) { read.push_back(row); });
        // The rows count from 1, in the order in which they were sent.
        std::ranges::reverse(read);
        for (std::size_t each = 0; each < read.size(); ++each) {
            EXPECT_EQ(read[each].back(), Value(static_cast<long>(each + 1)));
            read[each].pop_back();
        }
        return read;
    }
};

TEST_F(ArgumentRows, KeepEveryCellAsItWasSent) {
    const std::vector<Record> rows{
        {"", {}},
        {"~", "3:abc"},
        {"引号\"与\\反斜杠", "换行\n制表\t"},
        {{}, "1.2300"},
    };
    EXPECT_EQ(read_back(rows), rows);
}

TEST_F(ArgumentRows, SendNoRowsAtAll) {
    EXPECT_TRUE(read_back({}).empty());
}

// Each key is answered at its own place, a key named twice at both, and one that finds nothing at none.
TEST_F(ArgumentRows, AnswerEachKeyAtItsPlace) {
    desk.sql("insert into Tproduct (product_id, name, valid_day) values ('P1', '螺丝', 10), ('P2', '垫片', null)");
    const std::vector<Record> keys{{"P2"}, {"X"}, {"P1"}, {"P2"}};
    std::vector<Texts> found(keys.size());
    look_up_rows(desk.host().sqlca(), {.table = "Tproduct", .keys = {{"product_id"}}, .columns = {"name", "valid_day"}},
                 keys, [&found](std::size_t place, Record& row) {
                     for (const Value& cell : row) found.at(place).push_back(cell.text());
                 });
    EXPECT_EQ(found, (std::vector<Texts>{{"垫片", ""}, {}, {"螺丝", "10"}, {"垫片", ""}}));
}

// An update writes its rows only when it meets every one of them.
TEST_F(ArgumentRows, UpdateOnlyWhenEveryRowIsMet) {
    desk.sql("insert into Tproduct (product_id, name) values ('M1', '螺丝'), ('M2', '垫片')");
    Transaction& sqlca = desk.host().sqlca();
    const ManyRows rename = ManyRows::update(sqlca, "Tproduct", {{"name"}}, {{"product_id"}});
    const std::vector<Record> missing_one{{"弹簧垫片", "M2"}, {"螺母", "M3"}};
    {
        UnitOfWork work(sqlca);
        EXPECT_THROW(rename.write(sqlca, missing_one, "unmet"), DatabaseError);
    }
    {
        UnitOfWork work(sqlca);
        rename.write(sqlca, std::vector<Record>{{"六角螺丝", "M1"}, {"平垫片", "M2"}}, "unmet");
        work.commit();
    }
    EXPECT_EQ(desk.sql("select name from Tproduct where product_id like 'M%' order by product_id"),
              (std::vector<std::string>{"六角螺丝", "平垫片"}));
}

// However many rows an insert sends, and however many go to a statement, each arrives whole and in its own columns,
// with texts that a database could read as the end of a cell or a row, as an escape, or as NULL.
TEST_F(ArgumentRows, InsertEveryRowWhole) {
    const std::vector<std::string> batches{"批甲", "左\t右", "第一行\n第二行", "回车\r", "C:\\批次\\",
                                           "\\N",  "\\",     "\"引号\","};
    Transaction& sqlca = desk.host().sqlca();
    const ManyRows insert = ManyRows::insert(sqlca, "Tinput_product",
                                             {{"line_id", Type::integer},
                                              {"input_id"},
                                              {"serial_no", Type::integer},
                                              {"qty", Type::decimal},
                                              {"product_date", Type::date},
                                              {"product_no"}});
    for (const int count : {1, 49, 50, 51, 101, 5'000}) {
        SCOPED_TRACE(count);
        desk.sql("delete from Tinput_product");
        std::vector<Record> rows;
        Texts expected;
        for (int row = 1; row <= count; ++row) {
            const std::string day = (row % 28 < 9 ? "2024-03-0" : "2024-03-") + std::to_string(row % 28 + 1);
            const Value batch =
                row % 2 == 1 ? Value() : Value(batches[static_cast<std::size_t>(row / 2) % batches.size()]);
            rows.push_back({7L * row, "单" + std::to_string(count), row, Value::parse_stored(Type::decimal, "0.25"),
                            Date::parse(day), batch});
            expected.push_back(std::to_string(7 * row) + "|单" + std::to_string(count) + "|" + std::to_string(row) +
                               "|0.25|" + day + "|" + (batch.is_null() ? "NULL" : batch.text()));
        }
        insert.write(sqlca, rows, "未能全部写入");
        EXPECT_EQ(desk.sql("select line_id, input_id, serial_no, qty, product_date, product_no from Tinput_product "
                           "order by line_id"),
                  expected);
    }
}

// A text that the database cannot keep fails the insert, however far into the rows it lies, and the connection takes
// the next statement.
TEST_F(ArgumentRows, FailAnInsertOfATextThatCannotBeKept) {
    Transaction& sqlca = desk.host().sqlca();
    if (!sqlca.connection().dialect().copies_rows) GTEST_SKIP() << "SQLite keeps a NUL in a text";
    desk.sql("delete from Tinput_product");
    const ManyRows insert = ManyRows::insert(sqlca, "Tinput_product", {{"input_id"}, {"serial_no", Type::integer}});
    std::vector<Record> rows;
    for (int row = 1; row <= 20'000; ++row) rows.push_back({"单甲", row});
    rows.back().front() = "单\0甲"s;
    {
        UnitOfWork work(sqlca);
        try {
            insert.write(sqlca, rows, "未能全部写入");
            ADD_FAILURE() << "a NUL was sent";
        } catch (const DatabaseError& error) {
            EXPECT_STREQ(error.what(), "文字中含有无效的字符");
        }
    }
    rows.back().front() = "单甲";
    {
        UnitOfWork work(sqlca);
        insert.write(sqlca, rows, "未能全部写入");
        work.commit();
    }
    EXPECT_EQ(desk.sql("select count(*), min(serial_no), max(serial_no) from Tinput_product where input_id = '单甲'"),
              Texts{"20000|1|20000"});
}

// New rows take the keys that the database holds for them, in whatever order they come, beside the rows of the same
// document that were stored before.
TEST_F(ArgumentRows, GiveNewRowsTheKeysThatTheyWereGiven) {
    desk.sql(
        "delete from Tinput_product; insert into Tinput_product (input_id, serial_no, qty) values ('K1', 2, '20'), "
        "('K2', 1, '99')");
    Window window{desk.host().desktop(), "window", {}};
    d_dw_ancestor lines{window, desk.host(), "lines",
                        Definition{.columns = {columns::integer("line_id", ""), columns::text("input_id", ""),
                                               columns::integer("serial_no", ""), columns::quantity("qty", "")},
                                   .from = "Tinput_product",
                                   .table = "Tinput_product",
                                   .key = "line_id",
                                   .generated_key = true,
                                   .new_rows_told_by = {"input_id", "serial_no"}}};
    for (const int serial : {3, 1, 5, 4, 6}) {
        const RowRef line = lines.insertrow();
        line.set("input_id", "K1");
        line.set("serial_no", serial);
        line.set("qty", serial * 10);
    }
    {
        UnitOfWork work(desk.host().sqlca());
        lines.update(work);
        work.commit();
    }
    Texts shown = Desk::show(lines, {"line_id", "serial_no", "qty"});
    Texts stored =
        desk.sql("select line_id, serial_no, qty from Tinput_product where input_id = 'K1' and serial_no <> 2");
    std::ranges::sort(shown);
    std::ranges::sort(stored);
    EXPECT_EQ(shown, stored);
    EXPECT_EQ(shown.size(), 5);
    EXPECT_EQ(lines.modifiedcount(), 0);
}

// Keys beyond one stretch are counted by a statement for each: a key that is missing, or does not meet the condition,
// in the last stretch fails them all, and a key named in two stretches counts in each.
TEST_F(ArgumentRows, CountKeysOfSeveralStretches) {
    const std::size_t products = rows_a_stretch + 2;
    desk.sql("with recursive n (i) as (select 1 union all select i + 1 from n where i < " + std::to_string(products) +
             ") insert into Tproduct (product_id, name, useflag) select 'C' || i, '螺丝', 'y' from n");
    std::vector<Record> keys;
    for (std::size_t each = 1; each <= products; ++each) keys.push_back({"C" + std::to_string(each)});
    const LookUp in_use{.table = "Tproduct", .keys = {{"product_id"}}};
    Transaction& sqlca = desk.host().sqlca();
    const auto all_in_use = [&] { return all_found(sqlca, in_use, {keys, 1}, "t.useflag = 'y'"); };
    EXPECT_TRUE(all_in_use());
    keys.back() = {"D1"};
    EXPECT_FALSE(all_in_use());
    keys.back() = {"C1"};
    EXPECT_TRUE(all_in_use());
    desk.sql("update Tproduct set useflag = 'n' where product_id = 'C" + std::to_string(products - 1) + "'");
    EXPECT_FALSE(all_in_use());
}

}  // namespace
}  // namespace stockbook::test
