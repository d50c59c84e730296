#include "platform/qt/wrapping_row.h"

#include <QWidget>
#include <algorithm>
#include <numeric>
#include <optional>

namespace stockbook::qt {
namespace {

bool is_stretch(QLayoutItem& item) {
    return item.spacerItem() != nullptr;
}

// Shares `room` out in proportion to `weights`, each part up to its limit, and returns what was given.
int share_out(std::vector<int>& widths, const std::vector<int>& weights, const std::vector<int>& limits, int room) {
    int given = 0;
    const int total = std::accumulate(weights.begin(), weights.end(), 0);
    if (total == 0) return 0;
    for (std::size_t part = 0, weighed = 0; part < widths.size(); ++part) {
        if (weights[part] == 0) continue;
        weighed += static_cast<std::size_t>(weights[part]);
        // Cumulative, so that the rounding adds up to the room.
        const int due =
            static_cast<int>(static_cast<long long>(room) * static_cast<long long>(weighed) / total) - given;
        const int more = std::min(due, std::max(0, limits[part] - widths[part]));
        widths[part] += more;
        given += more;
    }
    return given;
}

}  // namespace

WrappingRow::~WrappingRow() {
    for (const Part& part : parts_) delete part.item;
}

void WrappingRow::add_widget(QWidget* widget, int share) {
    addChildWidget(widget);
    add(new QWidgetItem(widget), share);
}

void WrappingRow::add_layout(QLayout* layout, int share) {
    addChildLayout(layout);
    add(layout, share);
}

void WrappingRow::add(QLayoutItem* item, int share) {
    parts_.push_back({item, share});
    invalidate();
}

QLayoutItem* WrappingRow::itemAt(int index) const {
    return index >= 0 && index < count() ? parts_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* WrappingRow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = parts_[static_cast<std::size_t>(index)].item;
    parts_.erase(parts_.begin() + index);
    invalidate();
    return item;
}

std::vector<WrappingRow::Part> WrappingRow::shown() const {
    std::vector<Part> shown;
    std::ranges::copy_if(parts_, std::back_inserter(shown),
                         [](const Part& part) { return is_stretch(*part.item) || !part.item->isEmpty(); });
    return shown;
}

// What follows a stretch keeps together where it can: the line breaks at that stretch.
std::vector<std::size_t> WrappingRow::lines_for(int width) const {
    const std::vector<Part> parts = shown();
    std::vector<std::size_t> starts{0};
    // The widths of the line and of what follows its last stretch, -1 while there is nothing.
    int used = -1;
    int grouped = -1;
    std::optional<std::size_t> group;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (is_stretch(*parts[index].item)) {
            if (used >= 0) {
                group = index;
                grouped = -1;
            }
            continue;
        }
        const int own = parts[index].item->sizeHint().width();
        const auto beside = [this, own](int before) { return before < 0 ? own : before + spacing() + own; };
        if (used < 0 || beside(used) <= width) {
            used = beside(used);
            grouped = beside(grouped);
            continue;
        }
        const bool whole = group && beside(grouped) <= width;
        starts.push_back(whole ? *group : index);
        used = whole ? beside(grouped) : own;
        group.reset();
        grouped = -1;
    }
    return starts;
}

int WrappingRow::height_of(const std::vector<std::size_t>& lines, bool least) const {
    const std::vector<Part> parts = shown();
    int height = 0;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::size_t end = line + 1 < lines.size() ? lines[line + 1] : parts.size();
        int tallest = 0;
        for (std::size_t index = lines[line]; index < end; ++index) {
            const QLayoutItem& item = *parts[index].item;
            tallest = std::max(tallest, (least ? item.minimumSize() : item.sizeHint()).height());
        }
        height += tallest + (line > 0 ? spacing() : 0);
    }
    const QMargins margins = contentsMargins();
    return height + margins.top() + margins.bottom();
}

// Until it is laid out, it is taken to fit in one line.
QSize WrappingRow::sizeHint() const {
    int width = -spacing();
    for (const Part& part : shown()) {
        if (!is_stretch(*part.item)) width += spacing() + part.item->sizeHint().width();
    }
    const QMargins margins = contentsMargins();
    const auto lines = width_ > 0 ? lines_for(width_ - margins.left() - margins.right()) : lines_for(QWIDGETSIZE_MAX);
    return {std::max(0, width) + margins.left() + margins.right(), height_of(lines, false)};
}

// As narrow as its widest part, and as high as its lines are at the width that it has.
QSize WrappingRow::minimumSize() const {
    int width = 0;
    for (const Part& part : shown()) width = std::max(width, part.item->minimumSize().width());
    const QMargins margins = contentsMargins();
    const auto lines = width_ > 0 ? lines_for(width_ - margins.left() - margins.right()) : lines_for(QWIDGETSIZE_MAX);
    return {width + margins.left() + margins.right(), height_of(lines, true)};
}

Qt::Orientations WrappingRow::expandingDirections() const {
    Qt::Orientations directions;
    for (const Part& part : parts_) {
        if (!is_stretch(*part.item)) directions |= part.item->expandingDirections();
    }
    return directions;
}

// Within a line the parts have what they ask for; what is left goes to the stretches and to what grows, else to
// what may expand, and what is lacking is taken from each as far as it can give.
void WrappingRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect room = contentsRect();
    width_ = rect.width();
    const std::vector<Part> parts = shown();
    const std::vector<std::size_t> lines = lines_for(room.width());

    const int heights = height_of(lines, false) - contentsMargins().top() - contentsMargins().bottom();
    const int spare_height = std::max(0, room.height() - heights) / static_cast<int>(lines.size());
    int top = room.top();
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::size_t first = lines[line];
        const std::size_t end = line + 1 < lines.size() ? lines[line + 1] : parts.size();
        std::vector<int> widths, shares, expanding, least, most;
        // A line that goes on with what stood right of a stretch keeps it to the right.
        const bool after_stretch = line > 0 && !is_stretch(*parts[first].item) &&
                                   std::any_of(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(first),
                                               [](const Part& part) { return is_stretch(*part.item); });
        widths.push_back(0);
        least.push_back(0);
        most.push_back(after_stretch ? QWIDGETSIZE_MAX : 0);
        shares.push_back(after_stretch ? 1 : 0);
        expanding.push_back(0);
        int height = 0;
        int gaps = -spacing();
        for (std::size_t index = first; index < end; ++index) {
            QLayoutItem& item = *parts[index].item;
            const bool stretch = is_stretch(item);
            widths.push_back(stretch ? 0 : item.sizeHint().width());
            least.push_back(stretch ? 0 : item.minimumSize().width());
            most.push_back(stretch ? QWIDGETSIZE_MAX : item.maximumSize().width());
            shares.push_back(parts[index].share);
            expanding.push_back(!stretch && item.expandingDirections().testFlag(Qt::Horizontal) ? 1 : 0);
            if (stretch) continue;
            gaps += spacing();
            height = std::max(height, item.sizeHint().height());
        }
        int spare = room.width() - std::max(0, gaps) - std::accumulate(widths.begin(), widths.end(), 0);
        if (spare > 0) {
            spare -= share_out(widths, shares, most, spare);
            if (spare > 0) share_out(widths, expanding, most, spare);
        } else if (spare < 0) {
            std::vector<int> give(widths.size());
            for (std::size_t part = 0; part < widths.size(); ++part) give[part] = widths[part] - least[part];
            std::vector<int> cuts(widths.size(), 0);
            share_out(cuts, give, give, -spare);
            for (std::size_t part = 0; part < widths.size(); ++part) widths[part] -= cuts[part];
        }
        height = lines.size() == 1 ? room.height() : height + spare_height;

        int left = room.left() + widths.front();
        bool after_part = false;
        for (std::size_t index = first; index < end; ++index) {
            QLayoutItem& item = *parts[index].item;
            const int width = widths[index - first + 1];
            if (!is_stretch(item)) {
                if (after_part) left += spacing();
                item.setGeometry(QRect(left, top, width, height));
                after_part = true;
            }
            left += width;
        }
        top += height + spacing();
    }
    // The least height changes with the lines, and the window must hear of it.
    if (lines.size() != line_count_) {
        line_count_ = lines.size();
        update();
    }
}

}  // namespace stockbook::qt
