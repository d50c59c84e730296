// An edit and a page of scrolling among 20,000 drawn lines, from the key to the painted window, beside a bare
// QTableView of the same rows in a window of the same size.

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <QTest>
#include <array>

#include "bench.h"
#include "module/receipt/receipt.h"
#include "platform/qt/grid_view.h"
#include "platform/qt/window_view.h"

namespace stockbook::bench {
namespace {

// The shown texts of a DataWidget's drawn columns, as a plain model holds them.
class BareRows final : public QAbstractTableModel {
public:
    explicit BareRows(const DataWidget& dw) {
        const std::vector<Column>& columns = dw.definition().columns;
        // shown_ maps a model column to its column in the definition, with columns of width 0 left
        // out. qty_column_ is taken before the push, so it is the model's number: with one hidden
        // column, one shown and then qty, it is 1 and not 2.
        for (std::size_t column = 0; column < columns.size(); ++column) {
            if (columns[column].width == 0) continue;
            if (columns[column].name == "qty") qty_column_ = static_cast<int>(shown_.size());
            shown_.push_back(column);
        }
        for (int row = 1; row <= dw.rowcount(); ++row) {
            std::vector<QString>& texts = rows_.emplace_back();
            for (const std::size_t column : shown_) {
                texts.push_back(QString::fromStdString(columns[column].display_text(dw.get(row, column))));
            }
        }
    }

    int qty_column() const { return qty_column_; }
    int rowCount(const QModelIndex& parent) const override {
        // The table is flat: a cell that is asked for its children has none.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(shown_.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        return cell(index);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        cell(index) = value.toString();
        // The view learns from this signal that the cell's text has changed and must be painted
        // anew.
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Without this flag the view opens no editor, and typed figures would never reach setData.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }

private:
    QString& cell(const QModelIndex& index) {
        return rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    }
    const QString& cell(const QModelIndex& index) const {
        return rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    }

    std::vector<std::size_t> shown_;
    std::vector<std::vector<QString>> rows_;
    int qty_column_ = 0;
};

}  // namespace

void frames(Bench& bench) {
    // Other receipts go first, so that the document X stored next is the only one in the tables.
    bench.desk.sql("delete from Tinput; delete from Tinput_product");
    bench.store_document(receipt, large, false);
    test::Desk drawn(bench.widgets, bench.database);
    drawn.open("w_input_check");
    Window& window = drawn.top();
    drawn.type("dw_detail", large / 2, "qty", "4");
    DataWidget& lines = drawn.control("dw_detail");
    const qt::Table& table = dynamic_cast<qt::GridView&>(*bench.widgets.view_of(window).view_of(lines)).table();

    BareRows rows(lines);
    QTableView bare;
    bare.setModel(&rows);
    bare.setFont(table.font());
    bare.resize(table.size());
    // Leaves a typed key as the only trigger that opens an editor, which is what bare_edit relies
    // on.
    bare.setEditTriggers(QAbstractItemView::AnyKeyPressed);
    bare.show();
    bare.setCurrentIndex(rows.index(large / 2, rows.qty_column()));
    bare.setFocus();

    // The two windows take turns in the front, a few rounds at a time, so that a busy moment of the machine falls on
    // both; each is in front and painted before its rounds are timed.
    const auto to_front = [](QWidget& top) {
        top.raise();
        top.activateWindow();
        if (!QTest::qWaitForWindowActive(&top)) throw std::runtime_error("a window cannot be brought to the front");
        QApplication::processEvents();
    };
    QWidget& program_top = *bench.widgets.view_of(window).window();
    const auto in_front_by_turns = [&](const std::function<double()>& program, const std::function<double()>& base) {
        constexpr int blocks = 5;
        constexpr int rounds_a_block = 10;
        std::array<Times, 2> times;
        // Five blocks of ten rounds give each side 50 times, the program's in times[0] and the
        // bare table's in times[1].
        for (int block = 0; block < blocks; ++block) {
            to_front(program_top);
            for (int round = 0; round < rounds_a_block; ++round) times[0].push_back(program());
            to_front(bare);
            for (int round = 0; round < rounds_a_block; ++round) times[1].push_back(base());
        }
        return times;
    };

    const auto frame_after = [&](Qt::Key key) {
        return timed([&] {
            bench.widgets.key(window, key);
            bench.widgets.view_of(window);
        });
    };
    const auto bare_frame_after = [&](std::initializer_list<Qt::Key> keys) {
        return timed([&] {
            for (const Qt::Key key : keys) {
                // The focus is looked up anew for each key: while a cell is edited it is in the
                // editor, and once Return has closed that, the next key must go to the table.
                QWidget* focus = bare.focusWidget();
                QTest::keyClick(focus ? focus : &bare, key);
            }
            QApplication::processEvents();
        });
    };
    // Only the Down key that leaves the cell is timed; the typing of the 5 is done before the
    // clock starts. bare_edit draws the same line, with Return and Down inside its time.
    const auto edit = [&] {
        bench.widgets.write(window, "5");
        bench.widgets.view_of(window);
        return frame_after(Qt::Key_Down);
    };
    // The bare editor takes Enter to commit, and then Down to move on.
    const auto bare_edit = [&] {
        QTest::keyClicks(bare.focusWidget() ? bare.focusWidget() : &bare, "5");
        QApplication::processEvents();
        return bare_frame_after({Qt::Key_Return, Qt::Key_Down});
    };
    const auto [edits, bare_edits] = in_front_by_turns(edit, bare_edit);
    const int last_edited = large / 2 + static_cast<int>(edits.size()) - 1;
    if (lines.get(last_edited, "qty") != Decimal(5) || lines.get(last_edited + 1, "qty") == Decimal(5)) {
        throw std::runtime_error("the edits did not land");
    }
    // The bare table counts its rows from 0, and its edits began a row below.
    const auto bare_qty = [&](int row) { return rows.data(rows.index(row, rows.qty_column())).toString(); };
    // Fifty edits from index 10,000 also end at 10,049, so the same number serves for both tables.
    if (bare_qty(last_edited) != "5" || bare_qty(last_edited + 1) == "5") {
        throw std::runtime_error("the bare edits did not land: " + bare_qty(last_edited).toStdString() + " " +
                                 std::to_string(bare.currentIndex().row()));
    }
    const auto [pages, bare_pages] = in_front_by_turns([&] { return frame_after(Qt::Key_PageDown); },
                                                       [&] { return bare_frame_after({Qt::Key_PageDown}); });
    report("one edit among 20,000 lines, drawn", edits, bare_edits, "QTableView", 2);
    report("one page of scrolling, drawn", pages, bare_pages, "QTableView", 2);
}

}  // namespace stockbook::bench
