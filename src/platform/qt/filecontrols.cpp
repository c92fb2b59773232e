/*
 * Lets the user go from a drive through its folders to a file. A new path takes effect at once,
 * while the names below it are read and sorted on a pool thread and come back through the event
 * loop. Each folder or file list shares a cancel flag with its reader, and raises it when the path
 * changes or the list is destroyed, so that an outdated result is dropped. The controls do not
 * call one another: they report by signals, and isListed() tells whether the names have arrived.
 */
#include "filecontrols.h"

#include "controls.h"
#include "systemdesktop.h"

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
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QThreadPool>

#include <algorithm>
#include <numeric>
#include <vector>

namespace wsadnik::platform {

namespace {

// Reads the names of a folder's entries and sorts them on a pool thread, then
// hands them to the receiver on the window's thread, unless cancelled by then.
template <class Deliver>
void readFolder(QObject* receiver, const QString& path, QDir::Filters filters,
                const std::shared_ptr<std::atomic<bool>>& cancel, Deliver deliver)
{
    // The receiver may be destroyed while the folder is being read, so the pool thread just
    // carries the guarded pointer along and leaves looking at it to the window's thread.
    QThreadPool::globalInstance()->start([receiver = QPointer<QObject>(receiver), path, filters, cancel,
                                          deliver = std::move(deliver)] {
        QStringList names;
        for (QDirIterator it(path, filters); it.hasNext() && !*cancel;) {
            it.next();
            names << it.fileName();
        }
        if (*cancel)
            return;
        // Sort keys make a large folder's sort quick.
        const QCollator collator = newPolishCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(std::size_t(names.size()));
        for (const QString& name : names)
            keys.push_back(collator.sortKey(name));
        // Positions are sorted instead of the names, because keys[i] belongs to names[i] and the
        // two must stay in step. For the names b, c, a the order becomes 2, 0, 1.
        std::vector<qsizetype> order(std::size_t(names.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
            return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
        });
        QStringList sorted;
        sorted.reserve(names.size());
        for (qsizetype i : order)
            sorted << names[i];
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, cancel, deliver, sorted = std::move(sorted)] {
                // Tested again because the path may have changed while this call waited in the
                // queue. The lists raise the flag on this same thread, so it cannot change between
                // the test and the delivery.
                if (receiver && !*cancel)
                    deliver(sorted);
            },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<std::atomic<bool>> renew(std::shared_ptr<std::atomic<bool>>& cancel)
{
    if (cancel)
        *cancel = true;
    // The new reader needs a flag of its own: setting the old one back to false would revive a
    // reader that has not yet noticed its cancellation.
    cancel = std::make_shared<std::atomic<bool>>(false);
    return cancel;
}

}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent)
{
    for (const QString& root : driveRoots())
        addDrive(root);
    // The drive of the current folder, as the desktop's own drive lists start.
    const int current = findData(QStorageInfo(QDir::currentPath()).rootPath());
    // findData() gives -1 when the current folder's volume is not among the listed drives; the
    // first drive is then chosen.
    setCurrentIndex(current >= 0 ? current : 0);
    m_shown = Drive();
    // The activated signal comes from the user's choice and not from setCurrentIndex(), so
    // selecting a drive in code raises no Change.
    connect(this, &QComboBox::activated, this, &DriveList::choose);
}

void DriveList::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    // Some styles mark no focus on a drop-down list; a keyboard user needs it.
    if (!hasFocus())
        return;
    QStyleOptionComboBox box;
    initStyleOption(&box);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // The mark is kept to the edit field, clear of the arrow, and is drawn after the base class so
    // that it lies on top.
    focus.rect = style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, this);
    QStylePainter painter(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

void DriveList::choose()
{
    // Choosing the drive shown again would send the folders to its root.
    if (Drive() == m_shown)
        return;
    m_shown = Drive();
    emit Change();
}

QString DriveList::Drive() const { return currentData().toString(); }

void DriveList::addDrive(const QString& root)
{
    const QStorageInfo volume(root);
    // For a path that is no mount point, QStorageInfo describes the volume containing it.
    // Comparing the root paths keeps that volume's name off this entry.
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
    // Open and closed folders alike: one icon size, one row height.
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    setIconSize(QSize(icon, icon));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this, &FolderList::open);
}

bool FolderList::setPath(const QString& path)
{
    QDir dir(path);
    // Tested before anything is touched, so a refused folder leaves the list, the path and a
    // running reader as they were.
    if (!dir.exists() || !dir.isReadable())
        return false;
    const QString target = QDir::cleanPath(dir.absolutePath());

    // The chain from the root down to the folder now; its sub-folders follow
    // from a pool thread, as a folder of many files takes long to read.
    QStringList chain;
    for (QDir up(target);;) {
        chain.prepend(up.absolutePath());
        if (!up.cdUp())
            break;
    }
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    // For /home/ala the chain is /, /home, /home/ala: the rows are indented by 0, 2 and 4 spaces,
    // row 2 becomes current, and the sub-folders follow with 6. Each row keeps its full path as
    // data, since its text is just an indented name.
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString& folder = chain[depth];
        const QString name = depth == 0 ? QDir::toNativeSeparators(folder) : QDir(folder).dirName();
        auto* item = new QListWidgetItem(openIcon, QString(2 * depth, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, folder);
    }
    setCurrentRow(int(chain.size()) - 1);
    m_path = QDir::toNativeSeparators(target);
    m_subfoldersListed = false;

    readFolder(this, target, QDir::Dirs | QDir::NoDotAndDotDot, renew(m_cancel),
               [this, target, indent = QString(2 * int(chain.size()), QLatin1Char(' '))](const QStringList& names) {
                   const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirIcon);
                   for (const QString& name : names) {
                       auto* item = new QListWidgetItem(closedIcon, indent + name, this);
                       item->setData(Qt::UserRole, QDir(target).filePath(name));
                   }
                   m_subfoldersListed = true;
               });
    // Raised before the sub-folders are in, as their delivery waits for the event loop; a handler
    // that needs them has to look at isListed().
    emit Change();
    return true;
}

FolderList::~FolderList()
{
    if (m_cancel)
        *m_cancel = true;
}

void FolderList::open(QListWidgetItem* item)
{
    if (item)
        setPath(item->data(Qt::UserRole).toString());
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    // Backspace goes up a folder, as in the desktop's file windows.
    if (event->key() == Qt::Key_Backspace && count() > 0 && currentRow() >= 0) {
        // At the root cdUp() fails and the list stays as it is, yet the key counts as handled.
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
    if (m_cancel)
        *m_cancel = true;
}

void FileList::setPath(const QString& path)
{
    // The path is not tested here: a missing folder simply yields no names, and listed() is still
    // raised. Clearing the model at once keeps FileName() from pairing an old name with the new
    // path.
    m_path = path;
    m_listed = false;
    m_model->setStringList({});
    readFolder(this, path, QDir::Files, renew(m_cancel), [this](const QStringList& names) { show(names); });
}

void FileList::show(const QStringList& names)
{
    m_model->setStringList(names);
    m_listed = true;
    // The focus may have come while the list was still empty, when focusInEvent() found nothing to
    // select.
    if (hasFocus())
        selectCurrent();
    emit listed();
}

void FileList::selectCurrent()
{
    // A selection already made is kept. Otherwise the current row is selected, or the first row if
    // there is none.
    if (m_model->rowCount() == 0 || !selectionModel()->selectedIndexes().isEmpty())
        return;
    const QModelIndex current = currentIndex().isValid() ? currentIndex() : m_model->index(0, 0);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
}

void FileList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    selectCurrent();
}

void FileList::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Enter takes the same way as a double-click. Without a selected file it does nothing, but
        // is still consumed.
        if (!FileName().isEmpty())
            emit DblClick();
        return;
    }
    QListView::keyPressEvent(event);
}

QString FileList::FileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

int FileList::fileCount() const { return m_model->rowCount(); }

}  // namespace wsadnik::platform
