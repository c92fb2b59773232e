#pragma once

#include <QComboBox>
#include <QListView>
#include <QListWidget>
#include <QString>

#include <atomic>
#include <memory>

class QStringListModel;

namespace wsadnik::platform {

// The drives of the desktop (driveRoots()). Only the user changes the choice.
class DriveList : public QComboBox {
    Q_OBJECT

public:
    explicit DriveList(QWidget* parent = nullptr);

    // The chosen drive's root path.
    QString Drive() const;
    void addDrive(const QString& root);

    // Whether a drive holds a medium that can be read.
    static bool isReady(const QString& root);

signals:
    // Only when the chosen drive differs from the one shown before.
    void Change();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose();

    QString m_shown;
};

// The folders above the current path and the sub-folders below it. Setting
// Path, by the program or by the user, raises Change.
class FolderList : public QListWidget {
    Q_OBJECT

public:
    explicit FolderList(QWidget* parent = nullptr);
    ~FolderList() override;

    QString Path() const { return m_path; }
    // False, with nothing changed, when the folder cannot be listed.
    bool setPath(const QString& path);
    bool isListed() const { return m_subfoldersListed; }

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(QListWidgetItem* item);

    QString m_path;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_subfoldersListed = false;
};

// Every file of a folder, sorted by name. The folder is read and sorted away
// from the window's thread, so that with many files the window still answers.
class FileList : public QListView {
    Q_OBJECT

public:
    explicit FileList(QWidget* parent = nullptr);
    ~FileList() override;

    QString Path() const { return m_path; }
    void setPath(const QString& path);
    // The selected file's name without its folder, or the empty text.
    QString FileName() const;
    bool isListed() const { return m_listed; }
    int fileCount() const;

signals:
    // A double-click on a file, or Enter on it.
    void DblClick();
    void listed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // A list the user comes into has a file selected, ready for Enter.
    void selectCurrent();

    void show(const QStringList& names);

    QString m_path;
    QStringListModel* m_model;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_listed = false;
};

}  // namespace wsadnik::platform
