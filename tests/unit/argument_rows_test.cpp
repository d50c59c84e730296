// Many rows bound as one argument come back cell for cell, whatever the cells hold.

#include <algorithm>

#include "unit/at_a_desk.h"

namespace stockbook::test {
namespace {

class ArgumentRows : public AtADesk {
protected:
    std::vector<Record> read_back(const std::vector<Record>& rows) {
        Transaction& sqlca = desk.host().sqlca();
        const Dialect& dialect = sqlca.connection().dialect();
        std::vector<Record> read;
        sqlca.select("select r.c0, r.c1, r.n from " + dialect.argument_rows(2) + " order by r.n desc",
                     dialect.row_arguments(rows, 2), [&read](Record& row) { read.push_back(row); });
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

}  // namespace
}  // namespace stockbook::test
