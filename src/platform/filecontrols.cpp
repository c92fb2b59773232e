/*
 * Fills the controls for choosing a file: a drive box, a folder tree drawn as an indented list,
 * and a file list read on a worker thread. Drive and folder entries show native text but carry the
 * real path as item data, which later steps read back. The file list passes its work to the thread
 * pool and gets the names back through the event loop; a cancel flag and a generation number keep
 * late results out.
 */
#include "filecontrols.h"

#include "controls.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QStorageInfo>
#include <QStringListModel>
#include <QStyle>
#include <QThreadPool>

#include <algorithm>
#include <numeric>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace wsadnik::platform {

QColor desktopColour()
{
#ifdef Q_OS_WIN
    const DWORD colour = GetSysColor(COLOR_DESKTOP);
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
#else
    return QColor(0x3a, 0x6e, 0xa5);
#endif
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
#ifdef Q_OS_WIN
    for (const QFileInfo& drive : QDir::drives())
        addDrive(drive.absolutePath());
#else
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    // Sorting starts at the second entry, so / stays first and serves as the fallback choice
    // below.
    std::sort(roots.begin() + 1, roots.end());
    for (const QString& root : roots)
        addDrive(root);
#endif
    // The drive of the current folder, as the desktop's own drive lists start.
    const int current = findData(QStorageInfo(QDir::currentPath()).rootPath());
    // findData gives -1 when no entry has that root, and the first entry is taken. Setting the
    // index sends no Change, as activated follows the user's choice only.
    setCurrentIndex(current >= 0 ? current : 0);
    connect(this, &QComboBox::activated, this, &DriveList::Change);
}

QString DriveList::Drive() const { return currentData().toString(); }

void DriveList::addDrive(const QString& root)
{
    const QStorageInfo volume(root);
    const QString label = volume.isValid() && !volume.name().isEmpty() && volume.rootPath() == root
                              ? QStringLiteral(" [%1]").arg(volume.name())
                              : QString();
    addItem(QDir::toNativeSeparators(root) + label, root);
}

bool DriveList::isReady(const QString& root)
{
    const QStorageInfo volume(root);
    return volume.isValid() && volume.isReady() && QDir(root).exists();
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemActivated, this, &FolderList::open);
}

bool FolderList::setPath(const QString& path)
{
    QDir dir(path);
    // A folder that is missing or unreadable leaves the list and the path as they were, and no
    // Change is sent.
    if (!dir.exists() || !dir.isReadable())
        return false;
    const QString target = QDir::cleanPath(dir.absolutePath());
    QStringList subfolders = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(subfolders.begin(), subfolders.end(),
              [](const QString& a, const QString& b) { return polishCollator().compare(a, b) < 0; });

    // The chain from the root down to the folder, then its sub-folders.
    QStringList chain;
    // cdUp fails at the root and ends the walk. From /usr/share the chain becomes /, /usr,
    // /usr/share, indented by 0, 2 and 4 blanks; the sub-folders get 6 and row 2 becomes current.
    for (QDir up(target);; ) {
        chain.prepend(up.absolutePath());
        if (!up.cdUp())
            break;
    }
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QString indent(2, QLatin1Char(' '));
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString& folder = chain[depth];
        const QString name = depth == 0 ? QDir::toNativeSeparators(folder) : QDir(folder).dirName();
        auto* item = new QListWidgetItem(openIcon, indent.repeated(depth) + name, this);
        item->setData(Qt::UserRole, folder);
    }
    for (const QString& name : subfolders) {
        auto* item = new QListWidgetItem(closedIcon, indent.repeated(int(chain.size())) + name, this);
        item->setData(Qt::UserRole, QDir(target).filePath(name));
    }
    setCurrentRow(int(chain.size()) - 1);
    m_path = QDir::toNativeSeparators(target);
    emit Change();
    return true;
}

void FolderList::open(QListWidgetItem* item)
{
    // The path is taken out as a string first, since setPath clears the list and deletes this
    // item.
    if (item)
        setPath(item->data(Qt::UserRole).toString());
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    // Backspace goes up a folder, as in the desktop's file windows.
    if (event->key() == Qt::Key_Backspace && count() > 0 && currentRow() >= 0) {
        QDir up(m_path);
        if (up.cdUp())
            setPath(up.absolutePath());
        return;
    }
    QListWidget::keyPressEvent(event);
}

FileList::FileList(QWidget* parent) : QListView(parent), m_model(new QStringListModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);  // lays out a hundred thousand names at once
    QPalette colours = palette();
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
    connect(this, &QListView::doubleClicked, this, &FileList::DblClick);
}

FileList::~FileList()
{
    // The worker shares ownership of the flag, so it can still read it when this widget is gone.
    if (m_cancel)
        *m_cancel = true;
}

void FileList::setPath(const QString& path)
{
    // Stops the listing of the earlier folder. The new listing gets a flag of its own, because
    // resetting the old one would let the old worker run on.
    if (m_cancel)
        *m_cancel = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_path = path;
    m_listed = false;
    m_model->setStringList({});
    const int generation = ++m_generation;

    QThreadPool::globalInstance()->start(
        [cancel = m_cancel, path, generation, self = QPointer<FileList>(this)] {
            QStringList names;
            QDirIterator files(path, QDir::Files);
            while (files.hasNext() && !*cancel) {
                files.next();
                names << files.fileName();
            }
            if (*cancel)
                return;
            // Sort keys make a large folder's sort quick.
            const QCollator collator = newPolishCollator();
            std::vector<QCollatorSortKey> keys;
            keys.reserve(std::size_t(names.size()));
            for (const QString& name : names)
                keys.push_back(collator.sortKey(name));
            // Positions are sorted instead of names, so that keys and names keep matching by
            // index: b, a, c gives the order 1, 0, 2. Names with equal keys stay in the order they
            // were read.
            std::vector<qsizetype> order(std::size_t(names.size()));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
                return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
            });
            QStringList sorted;
            sorted.reserve(names.size());
            for (qsizetype i : order)
                sorted << names[i];
            if (*cancel)
                return;
            // Posted to the application object, since the list may be deleted meanwhile; self is
            // tested only on the application's thread, where widgets live and die.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, sorted = std::move(sorted)] {
                    if (self)
                        self->show(generation, sorted);
                },
                Qt::QueuedConnection);
        });
}

void FileList::show(int generation, const QStringList& names)
{
    // A result may already be queued when setPath cancels its worker, so the number is what
    // finally keeps an old folder's names out.
    if (generation != m_generation)
        return;
    m_model->setStringList(names);
    m_listed = true;
    emit listed();
}

QString FileList::FileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

int FileList::fileCount() const { return m_model->rowCount(); }

}  // namespace wsadnik::platform
