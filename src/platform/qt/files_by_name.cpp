#include "platform/qt/files_by_name.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QStyle>

namespace stockbook::qt {
namespace {

// Qt writes a size in binary units ("2.93 KiB") in every language; a Chinese desktop writes "2.9 kB".
class ChineseSizes final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex source = mapToSource(index);
        if (!files || role != Qt::DisplayRole || index.column() != 1 || files->isDir(source)) {
            return QIdentityProxyModel::data(index, role);
        }
        return QLocale().formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
    }
};

}  // namespace

QIcon NamesOnly::icon(IconType type) const {
    const QStyle::StandardPixmap picture = type == Folder     ? QStyle::SP_DirIcon
                                           : type == File     ? QStyle::SP_FileIcon
                                           : type == Trashcan ? QStyle::SP_TrashIcon
                                                              : QStyle::SP_DriveHDIcon;
    return QApplication::style()->standardIcon(picture);
}

QIcon NamesOnly::icon(const QFileInfo& info) const {
    return icon(info.isRoot() ? Drive : info.isDir() ? Folder : File);
}

QString NamesOnly::type(const QFileInfo& info) const {
    if (info.isRoot()) return QStringLiteral("驱动器");
    if (info.isDir()) return QStringLiteral("文件夹");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
}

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
        if (dynamic_cast<ChineseSizes*>(files->proxyModel()) == nullptr) files->setProxyModel(new ChineseSizes(files));
    }
    for (auto* model : dialog.findChildren<QFileSystemModel*>()) model->setIconProvider(&names_);
}

bool FilesByName::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish) {
        if (auto* files = qobject_cast<QFileDialog*>(watched)) cover(*files);
    }
    return false;
}

}  // namespace stockbook::qt
