/*
 * Gives Qt's file dialogs names, icons and sizes worked out without opening the listed files, and
 * makes them wide enough for their columns. FilesByName, once made, turns native dialogs off and
 * watches the events of the whole application. A file dialog that is polished goes through
 * `cover`, which hands it the shared `names_` and a ChineseSizes proxy; when it is shown,
 * `size_for_columns` measures its list. Other dialogs get the names only through a direct call of
 * `cover`.
 */
#include "platform/qt/files_by_name.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

namespace stockbook::qt {
namespace {

// Qt writes a size in binary units ("2.93 KiB") in every language; a Chinese desktop writes "2.9 kB".
class ChineseSizes final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Column 1 is the size column of QFileSystemModel. The source model knows only its own
    // indexes, so the proxy's index is mapped before the model is asked about it. Folders and all
    // other cells pass through as they are.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex source = mapToSource(index);
        if (!files || role != Qt::DisplayRole || index.column() != 1 || files->isDir(source)) {
            return QIdentityProxyModel::data(index, role);
        }
        // The traditional format still divides by 1024 but writes kB: 3000 bytes give 2.93, shown
        // as "2.9 kB".
        return QLocale().formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
    }
};

// Qt sizes the columns for an English date and size, and the dialog for no more than its own default; a Chinese
// date is wider, and was cut off. Each column now gets the width of the widest text that it shows, and the dialog
// grows, as far as the screen allows, until the list shows them all.
void size_for_columns(QFileDialog& dialog) {
    // Found by the object name that Qt's own dialog gives its detailed list; without such a list
    // nothing is resized.
    auto* list = dialog.findChild<QTreeView*>("treeView");
    if (!list || !dialog.screen()) return;
    QHeaderView* header = list->header();
    const QFontMetrics metrics(list->font());
    // The entry's place is its column number. Column 0, the file's name, has no widest text and is
    // not measured. The size comes to 953.6 MB, which has as many digits as a usual size needs.
    const QStringList widest{
        {},
        QLocale().formattedDataSize(999'900'000, 1, QLocale::DataSizeTraditionalFormat),
        QStringLiteral("XLSX 文件"),
        QLocale::system().toString(QDateTime(QDate(2026, 12, 29), QTime(23, 59)), QLocale::ShortFormat),
    };
    for (int column = 1; column < widest.size() && column < header->count(); ++column) {
        const int text = metrics.horizontalAdvance(widest[column]) + metrics.height();
        // A column only ever grows here, and the font's height added above leaves room around the
        // text.
        header->resizeSection(column, std::max({header->sectionSize(column), header->sectionSizeHint(column), text}));
    }
    int needed = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < header->count(); ++column) {
        if (!header->isSectionHidden(column)) needed += header->sectionSize(column);
    }
    const int room = dialog.screen()->availableGeometry().width() * 9 / 10;
    // What surrounds the list keeps its width. With a dialog of 700, a list of 500 and 640 needed,
    // the dialog becomes 840 wide and at least 560 high.
    const int wider = std::min(dialog.width() + needed - list->width(), room);
    if (wider > dialog.width()) dialog.resize(wider, std::max(dialog.height(), wider * 2 / 3));
}

}  // namespace

NamesOnly::NamesOnly()
    : folder_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
      file_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)),
      trash_(QApplication::style()->standardIcon(QStyle::SP_TrashIcon)),
      drive_(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon)) {}

QIcon NamesOnly::icon(IconType type) const {
    return type == Folder ? folder_ : type == File ? file_ : type == Trashcan ? trash_ : drive_;
}

// A root is a directory too, so it must be tested first, here and in `type`.
QIcon NamesOnly::icon(const QFileInfo& info) const {
    return icon(info.isRoot() ? Drive : info.isDir() ? Folder : File);
}

QString NamesOnly::type(const QFileInfo& info) const {
    if (info.isRoot()) return QStringLiteral("驱动器");
    if (info.isDir()) return QStringLiteral("文件夹");
    const QString suffix = info.suffix();
    // Only what follows the last dot counts: "a.tar.gz" becomes "GZ 文件".
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
}

// The old setting is read before it is overwritten, so that the destructor can put it back. The
// application object must already exist, for its style, in `names_`, and for the event filter.
FilesByName::FilesByName() : were_native_dialogs_off_(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs)) {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::instance()->installEventFilter(this);
}

FilesByName::~FilesByName() {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, were_native_dialogs_off_);
}

void FilesByName::cover(QDialog& dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->setIconProvider(&names_);
        // `cover` may run twice for one dialog, by a direct call and again at its polish; the test
        // keeps the proxy that is already there. The dialog is the proxy's parent and deletes it.
        if (dynamic_cast<ChineseSizes*>(files->proxyModel()) == nullptr) files->setProxyModel(new ChineseSizes(files));
    }
    for (auto* model : dialog.findChildren<QFileSystemModel*>()) model->setIconProvider(&names_);
}

bool FilesByName::eventFilter(QObject* watched, QEvent* event) {
    auto* files = qobject_cast<QFileDialog*>(watched);
    if (files && event->type() == QEvent::Polish) cover(*files);
    if (files && event->type() == QEvent::Show) size_for_columns(*files);
    // The dialog must still handle both events itself, so nothing is held back.
    return false;
}

}  // namespace stockbook::qt
