#include "platform/qt/cell_editor.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QValidator>
#include <QWidgetAction>

#include "platform/desktop.h"
#include "platform/gestures.h"
#include "platform/qt/to_qt.h"

namespace stockbook::qt {
namespace {

bool is_date(const Column& column) {
    return column.type == Type::date || column.type == Type::datetime;
}

QIcon down_arrow(const QWidget& widget) {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(widget.palette().text());
    painter.drawPolygon(QPolygon({{8, 12}, {24, 12}, {16, 22}}));
    return picture;
}

// Lets through the characters that a figure is written with, in full width too, as a grid reads them; any other key
// types nothing. Whether the whole is a figure is for the commit to say.
class FigureCharacters final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& text, int& /*position*/) const override {
        static const QString allowed = "0123456789.+- ０１２３４５６７８９．＋－　";
        const bool all_allowed = std::ranges::all_of(text, [](QChar character) { return allowed.contains(character); });
        return all_allowed ? Acceptable : Invalid;
    }
};

// Where a popup of that size opens under the widget: inside the screen's available area, and a pixel short of its
// right edge and its foot, which a fractional scale would otherwise round the popup's last pixel onto.
QPoint popup_place(const QWidget& under, QSize size) {
    const QRect room = under.screen()->availableGeometry().adjusted(0, 0, -1, -1);
    const QRect field(under.mapToGlobal(QPoint()), under.size());
    QPoint place = field.bottomLeft();
    if (place.y() + size.height() > room.bottom()) place.setY(field.top() - size.height());
    place.setX(std::max(room.left(), std::min(place.x(), room.right() - size.width())));
    place.setY(std::max(room.top(), std::min(place.y(), room.bottom() - size.height())));
    return place;
}

}  // namespace

bool handle_key(DataWidget& dw, Stage& stage, const QKeyEvent& key) {
    const bool control = key.modifiers().testFlag(Qt::ControlModifier);
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        stage.perform([&] { control ? gesture::commit(dw) : gesture::enter(dw); });
    } else if (key.key() == Qt::Key_F2) {
        stage.perform([&] { gesture::add_row(dw); });
    } else if (key.key() == Qt::Key_Delete && control) {
        stage.perform([&] { gesture::delete_row(dw); });
    } else if (key.key() == Qt::Key_F4 && dw.definition().columns[dw.getcolumn()].has_button) {
        stage.perform([&] { gesture::click_cell_button(dw, dw.getrow(), dw.getcolumn()); });
    } else if (dw.definition().is_form() && (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down)) {
        stage.perform([&] { gesture::arrow(dw, key.key() == Qt::Key_Up ? Arrow::up : Arrow::down); });
    } else {
        return false;
    }
    return true;
}

CellEditor::CellEditor(DataWidget& dw, Stage& stage, QWidget* parent)
    : QLineEdit(parent), dw_(dw), stage_(stage), drop_down_(addAction(down_arrow(*this), TrailingPosition)) {
    setFocusPolicy(Qt::TabFocus);
    setAcceptDrops(false);
    // A field of a form stands alone, with no line of a grid beside it to tell a wrong key at once.
    if (dw.definition().is_form()) figures_only_ = new FigureCharacters(this);
    drop_down_->setToolTip("选择 (F4)");
    connect(drop_down_, &QAction::triggered, this, &CellEditor::drop_down);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (is_current()) gesture::type(dw_, text.toStdString());
        stage_.refresh();
    });
}

bool CellEditor::is_current() const {
    return dw_.window().focus() == &dw_ && dw_.getrow() > 0 && dw_.getcolumn() == column_;
}

void CellEditor::show_column(std::size_t column_index) {
    if (std::exchange(column_, column_index) != column_index) entered_row_ = 0;
    const bool editable = dw_.getrow() > 0 && dw_.is_editable(column_);
    if (isReadOnly() == editable) {
        setReadOnly(!editable);
        QPalette colours = QApplication::palette();
        if (!editable) colours.setBrush(QPalette::Base, colours.window());
        setPalette(colours);
    }
    setAlignment(Qt::AlignVCenter | (column().is_number() ? Qt::AlignRight : Qt::AlignLeft));
    if (figures_only_) setValidator(column().is_number() ? figures_only_ : nullptr);
    drop_down_->setVisible(editable && (column().codes || is_date(column())));

    const bool editing = editable && is_current();
    const bool just_entered = editing && entered_row_ != dw_.getrow();
    entered_row_ = editing ? dw_.getrow() : 0;
    if (editing && dw_.typed_text()) return;

    const Value value = dw_.getrow() > 0 ? dw_.get(dw_.getrow(), column_) : Value();
    const QString wanted = to_qt(editing ? column().edit_text(value) : column().display_text(value));
    if (text() == wanted && !just_entered && !isModified()) return;
    setText(wanted);
    // Typing replaces what is there.
    editing ? selectAll() : setCursorPosition(0);
}

// While a code is being typed, what it stands for shows beside it.
void CellEditor::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    const auto& codes = column().codes;
    const auto typed = codes && codes->read && is_current() ? column().parse(text().toStdString()) : std::nullopt;
    const auto* entry = typed ? codes->with_value(*typed) : nullptr;
    if (!entry) return;
    QPainter painter(this);
    painter.setPen(palette().placeholderText().color());
    const QRect beside = rect().adjusted(fontMetrics().horizontalAdvance(text() + "  "), 0, -height(), 0);
    painter.drawText(beside, Qt::AlignVCenter, to_qt(entry->label));
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
    // A key that the input method passes on while it composes would act on a cell whose text is not yet typed.
    if (composing_) return;
    const bool drops_down = event->key() == Qt::Key_F4 || event->keyCombination() == (Qt::ALT | Qt::Key_Down);
    if (drops_down && drop_down_->isVisible()) return drop_down();
    if ((key_filter && key_filter(*event)) || handle_key(dw_, stage_, *event)) return;
    // Alt with a letter is an access key, one that this window may lack; it is never typed.
    if (event->modifiers().testFlag(Qt::AltModifier) && !event->text().isEmpty()) return event->ignore();
    QLineEdit::keyPressEvent(event);
}

void CellEditor::inputMethodEvent(QInputMethodEvent* event) {
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void CellEditor::focusOutEvent(QFocusEvent* event) {
    composing_ = false;
    QLineEdit::focusOutEvent(event);
}

bool CellEditor::make_current() {
    if (!is_current()) stage_.perform([this] { gesture::click(dw_, dw_.getrow(), column_); });
    return is_current();
}

void CellEditor::mousePressEvent(QMouseEvent* event) {
    if (is_current()) return QLineEdit::mousePressEvent(event);
    make_current();
}

void CellEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!make_current()) return;
    QLineEdit::mouseDoubleClickEvent(event);
    if (dw_.doubleclicked) stage_.perform([this] { gesture::double_click(dw_); });
}

void CellEditor::contextMenuEvent(QContextMenuEvent* event) {
    if (dw_.settings.ib_allowrightclick) return stage_.perform([this] { gesture::add_row(dw_); });
    if (is_current()) QLineEdit::contextMenuEvent(event);
}

void CellEditor::drop_down() {
    if (!make_current()) return;
    const auto choice = column().codes ? choose_code() : choose_date();
    if (!choice) return;
    setText(to_qt(*choice));
    stage_.perform([&] {
        gesture::type(dw_, *choice);
        gesture::commit(dw_);
    });
}

std::optional<std::string> CellEditor::choose_code() {
    CodeTable& codes = *column().codes;
    if (codes.read) dw_.window().desktop().guarded([&codes] { codes.entries = codes.read(); });

    QMenu menu(this);
    menu.setMinimumWidth(width());
    for (const CodeTable::Entry& entry : codes.entries) {
        QAction* action = menu.addAction(to_qt(column().display_text(entry.value)).replace("&", "&&"));
        action->setData(to_qt(entry.value.text()));
        if (!menu.activeAction() || entry.value == dw_.get(dw_.getrow(), column_)) menu.setActiveAction(action);
    }
    const QAction* chosen = menu.exec(popup_place(*this, menu.sizeHint()));
    if (!chosen) return {};
    return chosen->data().toString().toStdString();
}

// The calendar starts from the day that Enter would take the text for, however it is typed.
std::optional<std::string> CellEditor::choose_date() {
    const auto typed = column().parse(text().toStdString());
    const auto day = typed ? typed->date() : std::nullopt;
    const auto moment = typed ? typed->as<DateTime>() : std::nullopt;
    QMenu menu(this);
    auto* calendar = new QCalendarWidget;
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (day) calendar->setSelectedDate(QDate::fromString(to_qt(day->text()), Qt::ISODate));
    auto* holder = new QWidgetAction(&menu);
    holder->setDefaultWidget(calendar);
    menu.addAction(holder);

    std::optional<Date> chosen;
    for (const auto signal : {&QCalendarWidget::clicked, &QCalendarWidget::activated}) {
        connect(calendar, signal, &menu, [&](QDate day) {
            chosen = Date::of(day.year(), day.month(), day.day());
            menu.close();
        });
    }
    QMetaObject::invokeMethod(
        calendar, [calendar] { calendar->setFocus(); }, Qt::QueuedConnection);
    menu.exec(popup_place(*this, menu.sizeHint()));
    if (!chosen) return {};
    return moment ? DateTime{*chosen, moment->time}.text() : chosen->text();
}

}  // namespace stockbook::qt
