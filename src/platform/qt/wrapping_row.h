#pragma once

#include <QLayout>

namespace stockbook::qt {

// Side by side as a box layout lays them out, as long as they fit; on a screen too narrow they go on in further lines.
// A stretch goes on with what follows it, so that what stood to the right still does.
class WrappingRow final : public QLayout {
public:
    WrappingRow() = default;
    WrappingRow(const WrappingRow&) = delete;
    WrappingRow& operator=(const WrappingRow&) = delete;
    ~WrappingRow() override;

    // A part with a share takes that share of what is left over in its line.
    void add_widget(QWidget* widget, int share);
    void add_layout(QLayout* layout, int share);
    void add_stretch() { add(new QSpacerItem(0, 0, QSizePolicy::Expanding), 1); }
    void addItem(QLayoutItem* item) override { add(item, 0); }

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    int count() const override { return static_cast<int>(parts_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

private:
    struct Part {
        QLayoutItem* item;
        int share;
    };
    void add(QLayoutItem* item, int share);
    // Each line is the index of its first part.
    std::vector<std::size_t> lines_for(int width) const;
    std::vector<Part> shown() const;
    int height_of(const std::vector<std::size_t>& lines, bool least) const;

    std::vector<Part> parts_;
    // Where the parts broke at the width last given.
    std::size_t line_count_ = 1;
    int width_ = 0;
};

}  // namespace stockbook::qt
