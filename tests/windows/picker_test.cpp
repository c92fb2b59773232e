/*
 * Tests the window where drive, folder and file are chosen, against real folders made for each
 * test. The three lists hang together: a choice in Drive1 moves Dir1, and File1 follows Dir1's
 * path, so many tests compare the two paths after a step. The lists fill while the event loop
 * runs, so rows are read after isListed says so. One test lists a very large folder and times how
 * long the event loop is held up meanwhile.
 */
#include "fixture.h"
#include "geometry.h"
#include "picker.h"
#include "systemdesktop.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>

#include <fcntl.h>
#include <unistd.h>

using namespace wsadnik;
using namespace wsadnik::platform;

namespace {

const QString kPicker = "Lista_plik_w";


FolderList* dir1() { return test::find<FolderList>(kPicker, "Dir1"); }
FileList* file1() { return test::find<FileList>(kPicker, "File1"); }
DriveList* drive1() { return test::find<DriveList>(kPicker, "Drive1"); }

// Reads the rows through the model, in the order shown. Called too early it gives a partial or
// empty list, so callers wait for the listing or retry the comparison.
QStringList listed(FileList* list)
{
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data().toString();
    return names;
}

}  // namespace

class PickerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        test::freshStart();
        // The DPI outlasts a single test, so the value set by controlsStandAtTheirPlaces is taken
        // back before the next one.
        setDpiForTests(0);
        m_folder = std::make_unique<test::AppFolder>();
    }
    void cleanup() { m_folder.reset(); }

    // Drive1 is 3015 twips wide: 3015 / 15 = 201 pixels at 96 dpi, and 3015 / 10 = 301.5, rounded
    // up to 302, at 144. Its height of 315 gives 21 and 31.5, so 32.
    void controlsStandAtTheirPlaces_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("pixels");
        // The picker's table in twips (Drive1 120 120 3015 315, Dir1 120 480
        // 3015 6165, File1 3240 240 4545 6330), in pixels.
        QTest::newRow("Drive1 at 96") << 96.0 << "Drive1" << QRect(8, 8, 201, 21);
        QTest::newRow("Dir1 at 96") << 96.0 << "Dir1" << QRect(8, 32, 201, 411);
        QTest::newRow("File1 at 96") << 96.0 << "File1" << QRect(216, 16, 303, 422);
        QTest::newRow("Drive1 at 144") << 144.0 << "Drive1" << QRect(12, 12, 302, 32);
        QTest::newRow("Dir1 at 144") << 144.0 << "Dir1" << QRect(12, 48, 302, 617);
        QTest::newRow("File1 at 144") << 144.0 << "File1" << QRect(324, 24, 455, 633);
    }
    void controlsStandAtTheirPlaces()
    {
        QFETCH(double, dpi);
        QFETCH(QString, control);
        QFETCH(QRect, pixels);
        setDpiForTests(dpi);
        Form* picker = showForm(kPicker);
        QWidget* widget = picker->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), picker->client());
        QCOMPARE(widget->geometry(), pixels);
    }

    void looksAndTabsAsTheDesktopPicker()
    {
        test::openPicker();
        Form* picker = openForm(kPicker);
        QCOMPARE(picker->windowTitle(), QString("Commander"));
        QCOMPARE(picker->client()->palette().color(QPalette::Window), desktopColour());
        QCOMPARE(file1()->palette().color(QPalette::Text), QColor(Qt::black));

        // "Zamknij" stands on the bar itself, not in a menu.
        auto* zamknij = picker->findChild<QAction*>("Zamknij");
        QVERIFY(zamknij && !zamknij->menu());
        QVERIFY(picker->findChild<QMenuBar*>()->actions().contains(zamknij));

        QStringList order;
        QWidget* widget = drive1();
        do {
            // The chain runs through the whole window, so the parent check keeps out widgets that
            // are not placed directly on the client area. Tab goes from the drive to the files and
            // only then to the folders.
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->parentWidget() == picker->client())
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != drive1());
        QCOMPARE(order, (QStringList{"Drive1", "File1", "Dir1"}));
    }

    // The names are picked to tell sort rules apart: case does not count ("A.TXT" before "b.txt"),
    // "Ł" is a letter after "L", and numbers go by value, 2 before 10. The sub-folder must show
    // among the folders and not among the files.
    void opensAtLoadWithEveryFileSortedByName()
    {
        for (const char* name : {"b.txt", "A.TXT", "punkt-10.txt", "punkt-2.txt", "Łódź.txt", "Lublin.txt",
                                 "Mława.txt", "bez rozszerzenia"})
            m_folder->write(QString("load/") + name, "");
        QDir(m_folder->path()).mkpath("load/podfolder");
        test::openPicker();

        QCOMPARE(dir1()->Path(), QDir::toNativeSeparators(m_folder->path("load")));
        QCOMPARE(file1()->Path(), dir1()->Path());
        QTRY_VERIFY(file1()->isListed());
        const QStringList sorted{"A.TXT", "b.txt", "bez rozszerzenia", "Lublin.txt", "Łódź.txt",
                                 "Mława.txt", "punkt-2.txt", "punkt-10.txt"};
        QStringList shown = listed(file1());
        if (test::underWine()) {
            // Wine's collation passes over the dot in "b.txt", which Windows
            // weighs before every letter; there only the two change places.
            QCOMPARE(shown.indexOf("bez rozszerzenia"), 1);
            shown.move(1, 2);
        }
        QCOMPARE(shown, sorted);
        QTRY_VERIFY(dir1()->isListed());
        QVERIFY(!dir1()->findItems("podfolder", Qt::MatchEndsWith).isEmpty());
        // Opening the picker selects no file by itself; that happens when the user gets to the
        // list.
        QVERIFY(file1()->FileName().isEmpty());
    }

    // The folder is removed before the picker opens. Both lists then fall back to the program's
    // own folder, and no error keeps the picker from opening.
    void missingLoadFolderOpensBesideTheProgram()
    {
        QDir(m_folder->path("load")).removeRecursively();
        test::openPicker();
        QCOMPARE(openForms(), (QStringList{kPicker, "MDIForm1"}));
        QCOMPARE(dir1()->Path(), QDir::toNativeSeparators(m_folder->path()));
        QCOMPARE(file1()->Path(), dir1()->Path());
    }

    void folderListWalksByKeyboardAndMouse()
    {
        QDir(m_folder->path()).mkpath("load/podfolder");
        m_folder->write("load/podfolder/w.txt", "");
        test::openPicker();
        FolderList* list = dir1();

        // Keyboard: down to the sub-folder, Enter opens it.
        QTRY_VERIFY(list->isListed());
        list->setFocus();
        // The list opens with its current row on the open folder and the sub-folders below it, so
        // one step down reaches "podfolder".
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(list->Path(), QDir::toNativeSeparators(m_folder->path("load/podfolder")));
        QCOMPARE(file1()->Path(), list->Path());
        QTRY_COMPARE(listed(file1()), QStringList{"w.txt"});

        // Mouse: a double-click on the folder above goes back up.
        const int up = list->currentRow() - 1;
        const QPoint at = list->visualItemRect(list->item(up)).center();
        // An item view takes its mouse events on the viewport, and visualItemRect gives its places
        // in the viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(list->Path(), QDir::toNativeSeparators(m_folder->path("load")));
        QCOMPARE(file1()->Path(), list->Path());
    }

    // The path does not exist, so the drive cannot be read. Drive1 keeps showing the new choice
    // after the message, while the folders and files stay on the old path.
    void driveWithoutMediumLeavesFoldersWhereTheyWere()
    {
        test::openPicker();
        const QString before = dir1()->Path();
        drive1()->addDrive("/nie/ma/takiego/napędu");
        drive1()->setFocus();
        // Made before the key press, which does not return until the box it opens is answered.
        test::ModalBoxPresser presser(QMessageBox::Ok);
        QTest::keyClick(drive1(), Qt::Key_End);  // the user's choice
        QCOMPARE(presser.text(), QString("Uwaga pusty napęd!"));
        QCOMPARE(presser.title(), QString("Wsadnik"));
        QCOMPARE(drive1()->Drive(), QString("/nie/ma/takiego/napędu"));
        QCOMPARE(dir1()->Path(), before);
        QCOMPARE(file1()->Path(), before);
    }

    void readyDriveMovesFoldersToItsRoot()
    {
        test::openPicker();
        // A volume mounted on a folder of our own stands in for a ready drive.
        const QString volume = m_folder->path("wsad");
        drive1()->addDrive(volume);
        drive1()->setFocus();
        // End goes to the last entry, the drive that was just added.
        QTest::keyClick(drive1(), Qt::Key_End);
        QCOMPARE(drive1()->Drive(), volume);
        QCOMPARE(dir1()->Path(), QDir::toNativeSeparators(volume));
        QCOMPARE(file1()->Path(), dir1()->Path());
        QVERIFY(shownMessages().isEmpty());
    }

    void choosingTheShownDriveAgainKeepsTheFolders()
    {
        QDir(m_folder->path()).mkpath("load/podfolder");
        test::openPicker();
        // Moves away from the folder the picker opened with, so that an unwanted jump to the
        // drive's root or back to "load" would show in the path.
        QVERIFY(dir1()->setPath(m_folder->path("load/podfolder")));
        const QString before = dir1()->Path();
        // The user picks the drive that is already shown.
        emit drive1()->activated(drive1()->currentIndex());
        test::settle();
        QCOMPARE(dir1()->Path(), before);
        QCOMPARE(file1()->Path(), before);
        QVERIFY(shownMessages().isEmpty());
    }

    // A file is there but none is selected, so the silence comes from the missing choice and not
    // from an empty folder. The handler is called directly, and the empty "wsad" folder shows that
    // nothing was written.
    void doubleClickWithoutFileStaysSilent()
    {
        m_folder->write("load/punkty.txt", "1,2,3,4,W\n");
        test::openPicker();
        auto* picker = static_cast<Picker*>(openForm(kPicker));
        QTRY_VERIFY(file1()->isListed());
        picker->File1_DblClick();
        test::settle();
        QVERIFY(shownMessages().isEmpty());
        QCOMPARE(openForms(), (QStringList{kPicker, "MDIForm1"}));
        QVERIFY(QDir(m_folder->path("wsad")).isEmpty());
    }

    void hundredThousandFilesListWhileWindowAnswers()
    {
        // Wine makes a file in some milliseconds, a hundred thousand in more
        // than the watchdog's five minutes; there a smaller folder is listed.
        const int count = test::underWine() ? 5000 : 100000;
        const QString big = m_folder->path("load/duzy");
        QDir().mkpath(big);
        const QByteArray base = QFile::encodeName(big) + "/punkt-";
        for (int i = 1; i <= count; ++i) {
            // Plain system calls with a ready-made byte path keep the making of so many files
            // cheap; each one is closed at once so that descriptors do not run out.
            const int fd = ::open((base + QByteArray::number(i) + ".txt").constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        test::openPicker();

        // The window's event loop is timed while the list fills.
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        QTimer ticker;
        // The timer ticks only while the event loop runs, so a blocked loop shows as a long gap:
        // ticks at 10 and 260 ms give 250. The longest gap is kept.
        connect(&ticker, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        ticker.start(10);
        // Started before setPath, so that time spent inside that call counts towards the first gap
        // too.
        clock.start();
        QVERIFY(dir1()->setPath(big));
        QTRY_VERIFY_WITH_TIMEOUT(file1()->isListed(), 60000);
        const qint64 listedAfter = clock.elapsed();
        // Lets the timer tick after the listing is done, so that a hold-up at its very end is
        // still measured.
        QTest::qWait(50);
        ticker.stop();

        qInfo("%d files listed in %lld ms; the event loop waited at most %lld ms", count, listedAfter,
              longestGap);
        QCOMPARE(file1()->fileCount(), count);
        const QAbstractItemModel* model = file1()->model();
        QCOMPARE(model->index(0, 0).data().toString(), QString("punkt-1.txt"));
        // Wine's sort keys order digits as text, where Windows' own take them
        // by value.
        if (!test::underWine()) {
            QCOMPARE(model->index(1, 0).data().toString(), QString("punkt-2.txt"));
            QCOMPARE(model->index(count - 1, 0).data().toString(), QString("punkt-%1.txt").arg(count));
        }
        // The total time may vary with the machine; what must hold is that the window never stalls
        // for half a second.
        QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
    }

private:
    std::unique_ptr<test::AppFolder> m_folder;
};

QTEST_MAIN(PickerTest)
#include "picker_test.moc"
