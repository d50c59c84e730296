// The texts in which rows and statements go to a PostgreSQL server: arrays, COPY's text format and numbered
// parameters, worked out by hand from the server's rules for each.

#include <gtest/gtest.h>

#include "platform/database_error.h"
#include "platform/postgres/statement_text.h"

namespace stockbook::test {
namespace {

using namespace std::string_literals;

TEST(StatementText, SendsEachColumnAsAnArrayWithItsQuotesAndBackslashesEscaped) {
    const std::vector<Record> rows{
        {"螺丝", Value(), "a,b"},
        {R"(say "hi"\)", 12, "{}"},
        {"", "NULL", " x "},
    };
    EXPECT_EQ(column_arrays(SentRowsRef(rows, 3)),
              (Record{R"({"螺丝","say \"hi\"\\",""})", R"({NULL,"12","NULL"})", R"({"a,b","{}"," x "})"}));
    // Only the first columns of each row are sent, and no rows make empty arrays.
    EXPECT_EQ(column_arrays(SentRowsRef(rows, 1)), (Record{R"({"螺丝","say \"hi\"\\",""})"}));
    EXPECT_EQ(column_arrays(SentRowsRef(std::vector<Record>{}, 2)), (Record{"{}", "{}"}));
}

// The rows from `first` on, as much as the text takes.
std::string copied(const std::vector<Record>& rows, std::size_t columns, std::size_t first = 0,
                   std::size_t enough = std::string::npos, std::size_t next = 0) {
    std::string data;
    EXPECT_EQ(append_copied_rows(data, SentRowsRef(rows, columns), first, enough), next == 0 ? rows.size() : next);
    return data;
}

TEST(StatementText, CopiesRowsAsLinesOfTabbedCellsWithTheirControlsEscaped) {
    const std::vector<Record> rows{
        {"a\tb", Value(), 7},
        {"x\ny\r", R"(\N)", ""},
        {"螺丝 M6", -12, Decimal::parse("7.50").value()},
    };
    EXPECT_EQ(copied(rows, 3),
              "a\\tb\t\\N\t7\n"
              "x\\ny\\r\t\\\\N\t\n"
              "螺丝 M6\t-12\t7.5\n");
    EXPECT_EQ(copied({}, 3), "");
    // A chunk ends with the row that fills it, and the next begins where it ended.
    EXPECT_EQ(copied(rows, 1, 0, 1, 1), "a\\tb\n");
    EXPECT_EQ(copied(rows, 1, 1, 7, 2), "x\\ny\\r\n");
    EXPECT_EQ(copied(rows, 1, 1, 8, 3), "x\\ny\\r\n螺丝 M6\n");
}

TEST(StatementText, RefusesATextWithANulThatTheServerCouldNotKeep) {
    const std::vector<Record> rows{{"a\0b"s}};
    std::string data;
    EXPECT_THROW(append_copied_rows(data, SentRowsRef(rows, 1), 0, std::string::npos), DatabaseError);
    EXPECT_THROW(refuse_nul("\0"s), DatabaseError);
    EXPECT_NO_THROW(refuse_nul("螺丝"));
}

TEST(StatementText, NumbersTheQuestionMarksOutsideLiterals) {
    const std::pair<const char*, const char*> cases[] = {
        {"select 1", "select 1"},
        {"select ? where a = ? and b = '?'", "select $1 where a = $2 and b = '?'"},
        {"select 'it''s ?', ? from t", "select 'it''s ?', $1 from t"},
        {"insert into t values (?, ?, ?)", "insert into t values ($1, $2, $3)"},
    };
    for (const auto& [sql, numbered] : cases) EXPECT_EQ(with_numbered_parameters(sql), numbered) << sql;
}

TEST(StatementText, UnnestsAnArrayForEachColumnAndCountsTheRows) {
    EXPECT_EQ(unnested_rows(2),
              "rows from (pg_catalog.unnest(cast(? as text[])), pg_catalog.unnest(cast(? as text[]))) with ordinality "
              "as r (c0, c1, n)");
}

}  // namespace
}  // namespace stockbook::test
