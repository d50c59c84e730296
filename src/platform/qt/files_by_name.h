#pragma once

#include <QAbstractFileIconProvider>
#include <QDialog>

namespace stockbook::qt {

// Qt's own provider names a file's type, and picks its icon, by reading the file's first bytes. Opening the database
// file so, and closing it again, would drop every POSIX lock that the connection holds on it: another program would
// then think itself alone and delete the write-ahead log under us. These names and icons come from the name alone.
// Qt asks for them on a thread of its own, where no style may be used, so the icons are made once, beforehand.
class NamesOnly final : public QAbstractFileIconProvider {
public:
    NamesOnly();

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QIcon folder_, file_, trash_, drive_;
};

// While it lives, every list of files in a dialog that it covers, and in any file dialog that opens meanwhile, gets
// such names and icons, and sizes as a Chinese desktop writes them; a file dialog opens wide enough for its columns. A
// dialog of the desktop's own could read the files it lists, so Qt's takes its place. It must outlive the dialogs,
// whose lists may still ask it.
class FilesByName final : public QObject {
public:
    FilesByName();
    FilesByName(const FilesByName&) = delete;
    FilesByName& operator=(const FilesByName&) = delete;
    ~FilesByName() override;

    void cover(QDialog& dialog);

    // A dialog that Qt opens of its own, such as the print dialog's for a file, is covered before it first shows.
    // Every file dialog is sized as it shows, when its layout has placed the list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NamesOnly names_;
    bool were_native_dialogs_off_;
};

}  // namespace stockbook::qt
