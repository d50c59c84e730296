// Memory that runs out where no gesture catches it: in SQLite's callbacks, and while a grid is painted. This program
// replaces the allocator, so that an allocation of a chosen size fails wherever it is made.

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/qt/grid_view.h"
#include "platform/sqlite/sqlite.h"
#include "support/desk.h"
#include "support/widget_hands.h"

namespace {

constexpr std::size_t never = std::numeric_limits<std::size_t>::max();
// Allocations of at least so many bytes fail.
std::atomic<std::size_t> failing_from = never;

void* allocate(std::size_t size) {
    if (size >= failing_from.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// Never made to fail, for its callers expect it to.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept {
    std::free(memory);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

namespace stockbook::test {
namespace {

struct Scarce {
    explicit Scarce(std::size_t bytes) { failing_from = bytes; }
    Scarce(const Scarce&) = delete;
    Scarce& operator=(const Scarce&) = delete;
    ~Scarce() { failing_from = never; }
};

// Each callback that allocates: connecting the table (its schema of some 900 bytes), opening a cursor (a few hundred),
// and reading the packed text, which is copied whole.
TEST(ScarceMemory, FailsOnlyTheStatementInSqlitesCallbacks) {
    const ScratchFolder folder;
    std::vector<Record> rows;
    rows.reserve(1000);
    for (int row = 0; row < 1000; ++row) rows.push_back({"单元格" + std::to_string(row)});
    for (const auto& [when, connected, bytes] :
         {std::tuple{"connecting", false, std::size_t{512}}, {"opening", true, 512}, {"filtering", true, 8192}}) {
        SCOPED_TRACE(when);
        const auto connection = connect_sqlite(folder.file(std::string(when) + ".db"));
        const Dialect& dialect = connection->dialect();
        const std::string select = "select count(*), max(r.c0) from " + dialect.argument_rows(1);
        const Record arguments = dialect.row_arguments({rows, 1});
        Record read;
        const auto count = [&] { connection->run(select, arguments, [&read](Record& row) { read = row; }); };
        if (connected) count();
        {
            const Scarce scarce(bytes);
            EXPECT_THROW(count(), DatabaseError);
        }
        read.clear();
        count();
        EXPECT_EQ(read, (Record{1000L, "单元格999"}));
    }
}

TEST(ScarceMemory, WhilePaintingIsReportedAndTheWindowStays) {
    WidgetHands hands;
    Desk desk(hands);
    desk.open("w_input_input");
    DataWidget& lines = desk.control("dw_detail");
    const std::string name(4000, 'N');
    lines.row(1).set("name", name);
    QAbstractItemView& table = dynamic_cast<qt::GridView&>(*hands.view_of(desk.top()).view_of(lines)).table();
    const auto& shown = lines.shown_columns();
    const auto column = std::ranges::find(shown, lines.definition().column_index("name")) - shown.begin();
    const QModelIndex cell = table.model()->index(0, static_cast<int>(column));
    {
        const Scarce scarce(name.size());
        table.viewport()->repaint();
        EXPECT_EQ(cell.data(), QVariant());
    }
    QApplication::processEvents();
    ASSERT_EQ(desk.said, (std::vector<std::string>{"内存不足，操作没有完成。"}));
    EXPECT_EQ(desk.top().name(), "w_input_input");
    table.viewport()->repaint();
    EXPECT_EQ(cell.data().toString().toStdString(), name);
    EXPECT_EQ(desk.said.size(), 1U);
}

}  // namespace
}  // namespace stockbook::test
