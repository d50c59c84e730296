#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <memory>
#include <optional>

#include "platform/printout.h"

namespace stockbook::qt {

// A printout broken into pages of one paper. All lines are equally high, so any page can be painted on its own.
// Lengths are in tenths of a millimetre, from the corner of the paper.
class Pages {
public:
    Pages(const Printout& printout, const QPageLayout& paper);

    int count() const;
    QSizeF paper_size() const { return paper_size_; }
    // Pages count from 0.
    void paint(QPainter& painter, int page) const;
    // The device must paint from the corner of the paper.
    bool print_on(QPagedPaintDevice& device) const;

private:
    void fit_columns();
    qreal paint_head(QPainter& painter) const;
    void paint_line(QPainter& painter, qreal top, const Printout::Line& line, bool is_heading) const;

    const Printout& printout_;
    QSizeF paper_size_;
    QRectF body_;
    std::vector<qreal> widths_;
    int table_font_size_ = 0;
    int lines_per_page_ = 1;
};

// Pages one under the other, as they will be printed.
class PreviewView final : public QAbstractScrollArea {
public:
    PreviewView();

    void show_pages(std::shared_ptr<const Printout> printout, const QPageLayout& paper, bool rulers);

private:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paint_rulers(QPainter& painter, int first_page, int last_page) const;
    void update_scroll_range();
    // Pixels to a unit of the paper.
    qreal scale() const;
    int page_pitch() const;
    QPointF page_corner(int page) const;

    std::shared_ptr<const Printout> printout_;
    QPageLayout paper_;
    std::optional<Pages> pages_;
    bool rulers_ = false;
};

}  // namespace stockbook::qt
