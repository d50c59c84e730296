/*
 * Lays a printout out on one size of paper and paints it page by page, for a printing device or
 * for a scrolling preview. Building a Pages settles the body, the lines to a page and the column
 * widths; painting only reads them, so pages may be painted in any order. Both outputs call the
 * same paint on a painter scaled to units of the paper, which keeps the preview true to the print.
 * Pages refers to the printout without owning it; the preview holds a shared pointer beside it for
 * that reason.
 */
#include "platform/qt/pages.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <numeric>

#include "platform/qt/to_qt.h"

namespace stockbook::qt {
namespace {

constexpr qreal units_per_mm = 10;
constexpr int title_size = 60;
constexpr int text_size = 32;
constexpr qreal title_height = 120;
constexpr qreal line_height = 62;
constexpr qreal padding = 12;
constexpr int fields_per_line = 3;
// In half-width characters. A longer text is cut short, and does not crowd the other columns.
constexpr int max_column_width = 36;

// The preview, in pixels.
constexpr int gap = 16;
constexpr int ruler_width = 22;

// The size is in units of the paper, not in points: the painter's scale turns it into dots or
// pixels. Without hinting, text measured here keeps its proportions at any scale.
QFont font_of(int size) {
    QFont font = QApplication::font();
    font.setPixelSize(size);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Nothing on paper is ever cut off: what does not fit is set smaller.
void draw_text(QPainter& painter, const QRectF& box, Qt::Alignment alignment, std::string_view text, int size) {
    if (text.empty()) return;
    const QString string = to_qt(text);
    const qreal needed = QFontMetricsF(font_of(size)).horizontalAdvance(string);
    // Text that needs 800 in a box 600 wide goes from size 32 to 24. The floor of 1 is there
    // because a font cannot have a pixel size of 0.
    if (needed > box.width()) size = std::max(1, static_cast<int>(size * box.width() / needed));
    painter.setFont(font_of(size));
    painter.drawText(box, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip,
                     string);
}

// A cell keeps the table's font, so that a row reads evenly; a text too long for it is cut short with an ellipsis.
void draw_cell(QPainter& painter, const QRectF& box, Qt::Alignment alignment, std::string_view text, int size) {
    if (text.empty()) return;
    const QFont font = font_of(size);
    painter.setFont(font);
    const QString shown = QFontMetricsF(font).elidedText(to_qt(text), Qt::ElideRight, box.width());
    painter.drawText(box, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

qreal head_height(const Printout& printout) {
    // Rounds up, so seven fields take three lines and the head is 120 + 3 * 62 + 12 = 318 high.
    const auto field_lines = (std::ssize(printout.fields) + fields_per_line - 1) / fields_per_line;
    return title_height + static_cast<qreal>(field_lines) * line_height + padding;
}

}  // namespace

Pages::Pages(const Printout& printout, const QPageLayout& paper) : printout_(printout) {
    paper_size_ = paper.fullRect(QPageLayout::Millimeter).size() * units_per_mm;
    // Both steps below measure the body, so it must be set first. On A4 with margins of 12 mm it
    // is 2730 high; with three fields the head takes 194, and 2536 / 62 gives 40 lines, less two
    // makes 38.
    body_ = QRectF({}, paper_size_).marginsRemoved(paper.margins(QPageLayout::Millimeter) * units_per_mm);
    // Less the headings and the page number.
    lines_per_page_ = std::max(1, static_cast<int>((body_.height() - head_height(printout)) / line_height) - 2);
    fit_columns();
}

// The columns share the width in proportion to what their texts need in the table's font, at most a long text's
// width, and the font is made smaller only as far as the widest row must.
void Pages::fit_columns() {
    const QFontMetricsF metrics(font_of(text_size));
    const qreal half_width = metrics.horizontalAdvance('0');
    std::vector<qreal> needed;
    for (const auto& heading : printout_.headings) {
        // The limit on long texts applies to the cells below, not to a heading, which can claim
        // more.
        needed.push_back(std::max(heading.min_width * half_width, metrics.horizontalAdvance(to_qt(heading.text))));
    }
    for (const auto& line : printout_.lines) {
        // The first cell of a total line is a label that may run over the empty cells after it, so
        // it does not widen its own column. Lines need a cell for each heading, as the index is
        // not checked.
        for (std::size_t column = line.is_total ? 1 : 0; column < needed.size(); ++column) {
            const qreal width = metrics.horizontalAdvance(to_qt(line.cells[column]));
            needed[column] = std::max(needed[column], std::min(width, max_column_width * half_width));
        }
    }
    // With eight columns in a body of 1860, room is 1668. If the texts need 2000, the font drops
    // from 32 to 26 and a column needing 200 gets 190.8 with its padding. If they need only 1000,
    // the font stays at 32 and the columns widen to fill the body.
    const qreal room = body_.width() - 2 * padding * static_cast<qreal>(needed.size());
    const qreal total = std::max(1.0, std::accumulate(needed.begin(), needed.end(), 0.0));
    table_font_size_ = std::clamp(static_cast<int>(text_size * room / total), 1, text_size);
    for (const qreal width : needed) widths_.push_back(width * room / total + 2 * padding);
}

int Pages::count() const {
    // Rounds up: 77 lines at 38 to a page make three pages. An empty printout still has one, with
    // its head and headings.
    return std::max(1, (static_cast<int>(printout_.lines.size()) + lines_per_page_ - 1) / lines_per_page_);
}

void Pages::paint(QPainter& painter, int page) const {
    painter.setPen(QPen(Qt::black, 1.5));
    qreal top = paint_head(painter);
    Printout::Line headings;
    for (const auto& heading : printout_.headings) headings.cells.push_back(heading.text);
    paint_line(painter, top, headings, true);

    const auto first = static_cast<std::size_t>(page) * static_cast<std::size_t>(lines_per_page_);
    const auto end = std::min(printout_.lines.size(), first + static_cast<std::size_t>(lines_per_page_));
    for (std::size_t line = first; line < end; ++line)
        paint_line(painter, top += line_height, printout_.lines[line], false);

    // The page number stands in the last line of the body, one of the two held back from the count
    // of lines per page.
    const QRectF foot(body_.left(), body_.bottom() - line_height, body_.width(), line_height);
    draw_text(painter, foot, Qt::AlignHCenter,
              "第 " + std::to_string(page + 1) + " 页　共 " + std::to_string(count()) + " 页", text_size);
}

// Returns where the table starts.
qreal Pages::paint_head(QPainter& painter) const {
    draw_text(painter, {body_.topLeft(), QSizeF(body_.width(), title_height)}, Qt::AlignHCenter, printout_.title,
              title_size);
    const qreal width = body_.width() / fields_per_line;
    for (int place = 0; const auto& field : printout_.fields) {
        const auto [line, column] = std::div(place++, fields_per_line);
        const QRectF box(body_.left() + column * width, body_.top() + title_height + line * line_height,
                         width - padding, line_height);
        draw_text(painter, box, Qt::AlignLeft, field.label + "：" + field.text, text_size);
    }
    return body_.top() + head_height(printout_);
}

// A total's label takes in the widths of the empty cells right after it. With cells "合计", "", "",
// "120" the first box spans three columns and the next starts at the fourth. Other empty cells
// keep boxes of their own.
void Pages::paint_line(QPainter& painter, qreal top, const Printout::Line& line, bool is_heading) const {
    qreal left = body_.left();
    for (std::size_t column = 0; column < widths_.size();) {
        const std::size_t own = column;
        const bool is_label = line.is_total && own == 0;
        qreal width = widths_[column++];
        while (is_label && column < widths_.size() && line.cells[column].empty()) width += widths_[column++];

        const QRectF box(left, top, width, line_height);
        const bool right = printout_.headings[own].right_aligned && !is_label;
        const Qt::Alignment alignment = is_heading ? Qt::AlignHCenter : right ? Qt::AlignRight : Qt::AlignLeft;
        // Shaded rather than bold: emboldened Chinese characters clog at this size.
        if (is_heading || line.is_total) painter.fillRect(box, QColor(0xe8, 0xe8, 0xe8));
        // Drawn after the shading, which would otherwise cover the border.
        painter.drawRect(box);
        draw_cell(painter, box.adjusted(padding, 0, -padding, 0), alignment, line.cells[own], table_font_size_);
        left += width;
    }
}

bool Pages::print_on(QPagedPaintDevice& device) const {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    constexpr qreal mm_per_inch = 25.4;
    // At 600 dots to the inch a unit is 600 / 254, about 2.36 dots.
    const qreal scale = device.logicalDpiX() / (mm_per_inch * units_per_mm);
    painter.scale(scale, scale);

    const QPageRanges wanted = device.pageRanges();
    bool first = true;
    for (int page = 0; page < count(); ++page) {
        if (!wanted.isEmpty() && !wanted.contains(page + 1)) continue;
        // The device starts with a page open, so a new one is asked for only between painted
        // pages. Printing pages 3 to 4 thus leaves no blank sheet in front.
        if (!std::exchange(first, false) && !device.newPage()) return false;
        paint(painter, page);
    }
    return painter.end();
}

PreviewView::PreviewView() {
    setFocusPolicy(Qt::TabFocus);
    // The scale follows the viewport's width, and the scroll range follows the scale. A bar that
    // came and went would change both.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(40);
}

void PreviewView::show_pages(std::shared_ptr<const Printout> printout, const QPageLayout& paper, bool rulers) {
    // Printouts are compared by pointer, so new contents show only when they come in a new object.
    if (printout == printout_ && paper == paper_ && rulers == rulers_) return;
    // The pages must be built before the pointer is moved from; they refer to the same object that
    // printout_ then keeps alive.
    pages_.emplace(*printout, paper);
    printout_ = std::move(printout);
    paper_ = paper;
    rulers_ = rulers;
    update_scroll_range();
    viewport()->update();
}

qreal PreviewView::scale() const {
    constexpr qreal max_scale = 0.45;
    // Needs pages_ to be set. A viewport 800 wide leaves 724 for A4's 2100 units, a scale of about
    // 0.345.
    return std::clamp((viewport()->width() - 2 * (gap + ruler_width)) / pages_->paper_size().width(), 0.05, max_scale);
}

int PreviewView::page_pitch() const {
    // Whole pixels, so that paintEvent can find pages by integer division. At that scale A4 gives
    // 1024 + 16 = 1040.
    return qRound(pages_->paper_size().height() * scale()) + gap;
}

QPointF PreviewView::page_corner(int page) const {
    return {(viewport()->width() - pages_->paper_size().width() * scale()) / 2,
            static_cast<qreal>((rulers_ ? ruler_width : 0) + gap + page * page_pitch() - verticalScrollBar()->value())};
}

void PreviewView::update_scroll_range() {
    if (!pages_) return;
    // When everything fits, the upper end is negative and Qt leaves 0 as the only position.
    verticalScrollBar()->setRange(0, pages_->count() * page_pitch() + gap + ruler_width - viewport()->height());
    verticalScrollBar()->setPageStep(viewport()->height());
}

void PreviewView::resizeEvent(QResizeEvent* /*event*/) {
    update_scroll_range();
}

void PreviewView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().dark());
    if (!pages_) return;

    const int scrolled = verticalScrollBar()->value();
    // Pages start below the gap and the ruler, so the one before may still show its foot. With a
    // pitch of 1040 and rulers, page 0 ends at 1062 and is still in sight when scrolled to 1050.
    const int first = std::max(0, scrolled / page_pitch() - 1);
    const int last = std::min(pages_->count() - 1, (scrolled + viewport()->height()) / page_pitch());
    for (int page = first; page <= last; ++page) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(page_corner(page));
        painter.scale(scale(), scale());
        painter.fillRect(QRectF({}, pages_->paper_size()), Qt::white);
        pages_->paint(painter, page);
        painter.restore();
    }
    // Painted last and in pixels, so that the pages scroll away beneath the rulers.
    if (rulers_) paint_rulers(painter, first, last);
}

// In centimetres, from the corner of each page.
void PreviewView::paint_rulers(QPainter& painter, int first_page, int last_page) const {
    const qreal centimetre = 10 * units_per_mm * scale();
    const QSizeF page_size = pages_->paper_size() * scale();
    painter.setPen(palette().windowText().color());
    painter.setFont(font_of(ruler_width / 2));

    painter.fillRect(0, 0, ruler_width, viewport()->height(), palette().window());
    for (int page = first_page; page <= last_page; ++page) {
        for (int mark = 0; mark * centimetre <= page_size.height(); ++mark) {
            const qreal y = page_corner(page).y() + mark * centimetre;
            painter.drawLine(QLineF(ruler_width - 5, y, ruler_width, y));
            painter.drawText(QRectF(0, y - 8, ruler_width - 6, 16), Qt::AlignCenter, QString::number(mark));
        }
    }
    // The top band comes after the left one and hides side marks that have scrolled up under it.
    painter.fillRect(0, 0, viewport()->width(), ruler_width, palette().window());
    for (int mark = 0; mark * centimetre <= page_size.width(); ++mark) {
        // Pages share one left edge, so the first page's corner serves for all.
        const qreal x = page_corner(0).x() + mark * centimetre;
        painter.drawLine(QLineF(x, ruler_width - 5, x, ruler_width));
        painter.drawText(QRectF(x - 10, 0, 20, ruler_width - 5), Qt::AlignCenter, QString::number(mark));
    }
}

}  // namespace stockbook::qt
