// The whole road from the keyboard: Enter, Tab, F10, and what each window
// shows of its focus when it opens.
#include "controls.h"
#include "expected.h"
#include "fixture.h"
#include "module1.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include <utility>

using namespace wsadnik;
using namespace wsadnik::platform;

namespace {

// The picker's form name comes from the expected table for kind "W", so the tests look the form up
// under the name that table gives.
const QString kPicker = QString::fromUtf8(expected::kind("W").picker);
const QString kWaterBatch = test::batchName(expected::kind("W"));

// QVERIFY leaves only the function it stands in. When the window does not become active, the
// failure is recorded and activate returns, but the calling test runs on to its next line.
void activate(QWidget* window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// How a tap of a key reaches the program.
enum class Tap {
    Quick,       // press and release with no time between, through the window
    LostRelease, // the platform lost the release with the window that closed
    System,      // the system's own input, as macros and scanners type
};

// The key goes down and at once up. A LostRelease tap leaves the key down for
// the platform, which then passes its next press on as a repeat.
void tap(Tap how, QWidget* window, Qt::Key key, bool closesWindow = false)
{
    QWindow* handle = window->windowHandle();
    // Return carries "\r" and Tab "\t" as a real key press would; other keys get an empty text.
    // Only the hand-made events of LostRelease use it, since keyClick and SendInput take the key
    // alone.
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : key == Qt::Key_Tab ? QStringLiteral("\t") : QString();
    // Static, since the fact has to outlive the call: the Enter that closes a box is one call of
    // tap, and the Enter that suffers from it is a later one.
    static bool heldForThePlatform = false;
    switch (how) {
    case Tap::Quick:
        QTest::keyClick(handle, key);
        break;
    case Tap::LostRelease: {
        // The exchange reads the flag and clears it, so one lost release spoils one later Enter.
        // The key is tested first, so a Tab in between leaves the flag alone: Enter closes the box
        // (flag true), Tab passes as a normal press, the next Enter goes out as a repeat.
        const bool repeat = key == Qt::Key_Return && std::exchange(heldForThePlatform, false);
        // Qt reports a key held down as pairs of release and press, both marked as auto-repeat, so
        // the repeated press is led in by such a release.
        if (repeat) {
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, true);
            QCoreApplication::sendEvent(handle, &release);
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
        QCoreApplication::sendEvent(handle, &press);
        // No release is sent here, as the window that would get it is closing. The flag remembers
        // that Enter still counts as held.
        if (closesWindow && key == Qt::Key_Return) {
            heldForThePlatform = true;
        } else {
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, false);
            QCoreApplication::sendEvent(handle, &release);
        }
        break;
    }
    case Tap::System:
#ifdef Q_OS_WIN
    {
        // SendInput takes no window: Windows gives the keys to whichever window has the keyboard
        // focus, so the target must be active beforehand. The zeroed array leaves the unused
        // fields empty, and a key other than Return goes out as Tab.
        INPUT input[2] = {};
        input[0].type = INPUT_KEYBOARD;
        input[0].ki.wVk = key == Qt::Key_Return ? VK_RETURN : VK_TAB;
        // The second entry is the same key with the key-up flag added, so both go into the
        // system's queue in one call as a full tap.
        input[1] = input[0];
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
    }
#endif
        break;
    }
}

// Taps Enter on the next message box as soon as it is active.
class BoxTapper {
public:
    // Must be made before the tap that opens the box, because the program may wait inside that
    // box. The handler runs later, so it holds its own copy of how.
    explicit BoxTapper(Tap how)
        : m_watch([how](QMessageBox* box) {
              // Keys go to the active window, the box once it is there.
              if (!QTest::qWaitForWindowActive(box))
                  qWarning("the box is not active");
              // The last argument says that this Enter closes its window, which is what makes a
              // LostRelease tap keep back the release.
              tap(how, box, Qt::Key_Return, true);
          })
    {
    }

private:
    test::OnShownBox m_watch;
};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        test::freshStart();
        m_folder = std::make_unique<test::AppFolder>();
    }
    // Qt Test calls this after each row, a failed one too, so no row sees the files of the one
    // before.
    void cleanup() { m_folder.reset(); }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("open");
        QTest::newRow("Dalej with empty fields") << "Command1" << QStringList{"Proszę wypełnić pola obowiązkowe"}
                                                 << QStringList{"Ladowacz"};
        QTest::newRow("Anuluj") << "Command2" << QStringList{} << QStringList{"MDIForm1"};
    }
    // The focus is set by hand and Enter goes to that button, so the result depends on the
    // button's own handling of Enter. "Dalej" has to stay in the dialog with one message, "Anuluj"
    // has to return to the main window with none.
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, open);
        startProgram();
        test::trigger("MDIForm1", "Command1(1)");
        activate(openForm("Ladowacz"));
        auto* pressed = test::find<QPushButton>("Ladowacz", button);
        pressed->setFocus(Qt::TabFocusReason);
        // Queued before the key, since the message is asked for while the key is handled. In the
        // "Anuluj" row no message is expected and the answer goes unused.
        queueMessageAnswer(kOk);
        QTest::keyClick(pressed, Qt::Key_Return);
        // The windows may change a little after the key, so the comparison is retried until it
        // holds or times out.
        QTRY_COMPARE(openForms(), open);
        QStringList told;
        for (const ShownMessage& message : shownMessages())
            told << message.text;
        QCOMPARE(told, messages);
    }

    // The enum values travel as int and are cast back in the test, which spares registering their
    // types for the table's columns.
    void enterOnAMessageBoxPressesItsFocusedButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(Buttons::Ok) << int(QMessageBox::Ok) << kOk;
        QTest::newRow("Tak") << int(Buttons::YesNo) << int(QMessageBox::Yes) << kYes;
        QTest::newRow("Nie") << int(Buttons::YesNo) << int(QMessageBox::No) << kNo;
    }
    // ShowMessage returns only once the box is answered, so the key press is set up beforehand and
    // runs from inside the waiting call. The "Nie" row shows that the focus decides, not a default
    // button.
    void enterOnAMessageBoxPressesItsFocusedButton()
    {
        QFETCH(int, buttons);
        QFETCH(int, focus);
        QFETCH(int, answer);
        test::OnShownBox presser([focus](QMessageBox* box) {
            QAbstractButton* target = box->button(QMessageBox::StandardButton(focus));
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key_Return);
        });
        QCOMPARE(ShowMessage("Pytanie", Buttons(buttons)), answer);
    }

    void enterAfterAMessageClosedByATapPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("quick tap") << int(Tap::Quick);
        QTest::newRow("release lost with the box") << int(Tap::LostRelease);
#ifdef Q_OS_WIN
        QTest::newRow("system input") << int(Tap::System);
#endif
    }
    // Closes a message with Enter, tabs back to "Dalej" and presses Enter once more, with the same
    // kind of tap throughout. The second Enter must count even if the program believes the key is
    // still down from the first.
    void enterAfterAMessageClosedByATapPressesTheFocusedButton()
    {
        QFETCH(int, how);
        const Tap by = Tap(how);
        startProgram();
        test::trigger("MDIForm1", "Command1(1)");
        Form* dialog = openForm("Ladowacz");
        activate(dialog);
        auto* dalej = test::find<QPushButton>("Ladowacz", "Command1");
        dalej->setFocus(Qt::TabFocusReason);
        {
            // The inner block ends this closer's life before the next is made, so two of them
            // never wait for the same box.
            BoxTapper closer(by);
            tap(by, dialog, Qt::Key_Return);
            QTRY_COMPARE(shownMessages().size(), 1);
            // The message is noted before its box is gone. Going on too early would send the next
            // keys while the box still holds the input.
            QTRY_VERIFY(!QApplication::activeModalWidget());
        }
        QCOMPARE(shownMessages()[0].text, QString("Proszę wypełnić pola obowiązkowe"));
        activate(dialog);  // as the desktop does when the box goes
        // After the message the focus stands in the first empty field, kerg1(0), and "Dalej" comes
        // next in the tab order, so a single Tab leads back to it.
        QTRY_COMPARE(dialog->focusWidget(), test::find<QWidget>("Ladowacz", "kerg1(0)"));

        tap(by, dialog, Qt::Key_Tab);
        QTRY_COMPARE(dialog->focusWidget(), dalej);
        BoxTapper closer(by);
        tap(by, dialog, Qt::Key_Return);  // one Enter, and "Dalej" is pressed
        // The count runs on from the first message, so 2 means that exactly one more was shown. A
        // swallowed Enter would leave it at 1 until the time runs out.
        QTRY_COMPARE(shownMessages().size(), 2);
        QCOMPARE(shownMessages()[1].text, QString("Proszę wypełnić pola obowiązkowe"));
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    void f10OpensTheMenuBarWithTheFirstItemShown_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("afterEnter");
        QTest::newRow("main window") << "MDIForm1" << "Punkty" << QStringList{"Ladowacz"};
        QTest::newRow("chooser") << "Ewmapa" << "Punkty ZUDP" << QStringList{"Ewmapa"};
        QTest::newRow("picker") << kPicker << "Zamknij" << QStringList{"Ewmapa"};
    }
    // F10 must move the focus to the bar and mark its first item, and Enter must then trigger that
    // item. The open windows afterwards tell which item it was.
    void f10OpensTheMenuBarWithTheFirstItemShown()
    {
        QFETCH(QString, form);
        QFETCH(QString, first);
        QFETCH(QStringList, afterEnter);
        // The main window is there once the program starts. The other two rows go through the
        // picker, and for "Ewmapa" its "Zamknij" leads back to the chooser.
        if (form == "MDIForm1")
            startProgram();
        else
            test::openPicker();
        if (form == "Ewmapa")
            test::trigger(kPicker, "Zamknij");
        Form* window = openForm(form);
        activate(window);
        auto* bar = window->findChild<QMenuBar*>();
        // Keys normally arrive at the widget with the focus. A window without one gets the key
        // itself, which also avoids passing a null widget.
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_F10);
        QVERIFY(bar->activeAction());
        QCOMPARE(bar->activeAction()->text(), first);  // as given, no mnemonic added
        QVERIFY(bar->hasFocus());
        QTest::keyClick(bar, Qt::Key_Return);
        test::settle();
        QTRY_COMPARE(openForms(), afterEnter);
        // In the chooser the first item holds a menu, so Enter leaves the open windows as they
        // were and the menu itself has to be checked. It is closed again so that the popup does
        // not hold the input afterwards.
        if (form == "Ewmapa") {
            auto* kinds = test::find<QMenu>("Ewmapa", "Command5");
            QTRY_VERIFY(kinds->isVisible());  // Enter opened "Punkty ZUDP"
            kinds->close();
        }
    }

    // Qt reads '&' in a caption as the mark of a shortcut letter, so one slipped in would alter
    // what the user sees. Captions of actions and push buttons are gathered from the open windows.
    void captionsStayAsGiven()
    {
        test::openPicker();
        test::trigger("MDIForm1", "Command1(1)");
        QStringList captions;
        for (const QString& form : openForms()) {
            for (auto* action : openForm(form)->findChildren<QAction*>())
                captions << action->text();
            for (auto* button : openForm(form)->findChildren<QPushButton*>())
                captions << button->text();
        }
        for (const QString& caption : captions)
            QVERIFY2(!caption.contains('&'), qPrintable(caption));
        // An empty list would pass the loop above, so two known captions prove that something was
        // gathered.
        QVERIFY(captions.contains("Zamknij"));
        QVERIFY(captions.contains("Dalej"));
    }

    void everyWindowShowsItsFocusWhenItOpens()
    {
        startProgram();
        test::trigger("MDIForm1", "Command1(1)");
        auto* list = test::find<QListWidget>("Ladowacz", "List1");
        QTRY_COMPARE(openForm("Ladowacz")->focusWidget(), list);
        QCOMPARE(list->currentRow(), 0);          // the focus mark stands on the first entry
        QVERIFY(list->selectedItems().isEmpty());  // nothing chosen for the user

        // The second half needs a program without the dialog opened above, hence a new start in
        // the middle of the test.
        test::freshStart();
        test::openPicker();
        QTRY_COMPARE(openForm(kPicker)->focusWidget(), test::find<QWidget>(kPicker, "Drive1"));
    }

    void tabIntoTheFileListSelectsAFileAndEnterConvertsIt_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("selected");
        QTest::newRow("one file") << QStringList{"punkty.txt"} << "punkty.txt";
        // The files are written in the order b, a, so expecting "a.txt" shows that the choice
        // follows the list's order and not that of creation.
        QTest::newRow("several files, the first") << QStringList{"b.txt", "a.txt"} << "a.txt";
        QTest::newRow("no file") << QStringList{} << "";
    }
    void tabIntoTheFileListSelectsAFileAndEnterConvertsIt()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, selected);
        for (const QString& file : files)
            m_folder->write("load/" + file, "1,2,3,4,W\r\n");
        test::openPicker();
        Form* picker = openForm(kPicker);
        activate(picker);
        auto* file1 = test::find<FileList>(kPicker, "File1");
        // The list fills after the window opens. A Tab sent earlier could find no rows and select
        // nothing.
        QTRY_VERIFY(file1->isListed());
        QTest::keyClick(test::find<QWidget>(kPicker, "Drive1"), Qt::Key_Tab);
        QVERIFY(file1->hasFocus());
        QCOMPARE(file1->FileName(), selected);

        queueMessageAnswer(kOk);
        QTest::keyClick(file1, Qt::Key_Return);
        test::settle();
        // With no file to convert, Enter must do nothing: no message, and the picker stays open
        // over the main window.
        if (selected.isEmpty()) {
            QVERIFY(shownMessages().isEmpty());
            QCOMPARE(openForms(), (QStringList{kPicker, "MDIForm1"}));
            return;
        }
        QCOMPARE(shownMessages().size(), 1);
        // Each file holds one point, so the count is 1 in the row with two files as well: only the
        // selected file is converted.
        QCOMPARE(shownMessages()[0].text, "Dane zapisano w pliku " + QDir::toNativeSeparators(m_folder->path(kWaterBatch))
                                              + "\nZapisano punktów: 1");
        QCOMPARE(openForms(), QStringList{"Ewmapa"});
    }

    // Makes two sub-folders so that parents, the open folder and children are all in the list,
    // then holds each row's height against that of the first.
    void folderListRowsAreAlike()
    {
        QDir(m_folder->path()).mkpath("load/jeden");
        QDir(m_folder->path()).mkpath("load/dwa");
        test::openPicker();
        auto* dir1 = test::find<FolderList>(kPicker, "Dir1");
        QTRY_VERIFY(dir1->isListed());
        QVERIFY(dir1->count() >= 4);  // the folders above, load, its two sub-folders
        const int height = dir1->visualItemRect(dir1->item(0)).height();
        for (int row = 0; row < dir1->count(); ++row)
            QCOMPARE(dir1->visualItemRect(dir1->item(row)).height(), height);
        QCOMPARE(dir1->iconSize(), QSize(16, 16));
    }

private:
    std::unique_ptr<test::AppFolder> m_folder;
};

// The moc output is included below because the Q_OBJECT class is declared in this .cpp and not in
// a header.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
