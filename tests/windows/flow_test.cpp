/*
 * Plays short scripts of named user actions and checks which windows are open afterwards, in what
 * order, and whether the program has ended. act turns each name into a click, a command or a
 * window close, and the table of rows builds longer scripts from shared beginnings. An action
 * needs the window it works on to be open already, so the order within a script matters. The
 * remaining tests use the same actions to check the picker's starting folder, the active window
 * and the quit question. All of them share one application folder.
 */
#include "expected.h"
#include "fixture.h"
#include "module1.h"

#include <QLineEdit>
#include <QListWidget>

using namespace wsadnik;
using namespace wsadnik::platform;

namespace {

const QString kMain = "MDIForm1";
const QString kDialog = "Ladowacz";
const QString kChooser = "Ewmapa";
const QString kPickerW = QString::fromUtf8(expected::kind("W").picker);
const QString kPickerK = QString::fromUtf8(expected::kind("K").picker);

// Sets both fields directly and leaves Dalej to the caller. The dialog must be open: otherwise
// both lookups give null and the check returns before they are used.
void fillDialog()
{
    auto* kerg = test::find<QLineEdit>(kDialog, "kerg1(0)");
    auto* list = test::find<QListWidget>(kDialog, "List1");
    QVERIFY(kerg && list);
    kerg->setText(QString::fromUtf8(expected::kCase.kerg));
    list->item(0)->setSelected(true);
}

// Asks the window to close as the frame's button does, then settles so that a closed window
// waiting for deletion is gone before the windows are counted.
void closeByFrame(const QString& form)
{
    Form* window = openForm(form);
    QVERIFY2(window, qPrintable(form));
    window->close();
    test::settle();
}

// One user action of the flow, by a short name.
void act(const QString& event)
{
    if (event == "start") {
        startProgram();
    } else if (event == "main: Punkty") {
        test::trigger(kMain, "Command1(1)");
    } else if (event == "main: Koniec, Yes" || event == "main: Koniec, No") {
        // The answer has to be waiting before the command runs, because the question is asked
        // inside the trigger.
        queueMessageAnswer(event.endsWith("Yes") ? kYes : kNo);
        test::trigger(kMain, "Command1(2)");
    } else if (event == "main: frame") {
        closeByFrame(kMain);
    } else if (event == "dialog: Dalej filled") {
        fillDialog();
        QTest::mouseClick(test::find<QPushButton>(kDialog, "Command1"), Qt::LeftButton);
    } else if (event == "dialog: Anuluj") {
        QTest::mouseClick(test::find<QPushButton>(kDialog, "Command2"), Qt::LeftButton);
    } else if (event == "chooser: W") {
        test::trigger(kChooser, "Command12");
    } else if (event == "chooser: K") {
        test::trigger(kChooser, "Command9");
    } else if (event == "chooser: Koniec") {
        test::trigger(kChooser, "Command14");
    } else if (event == "chooser: frame") {
        closeByFrame(kChooser);
    } else if (event == "picker W: Zamknij") {
        test::trigger(kPickerW, "Zamknij");
    } else if (event == "picker W: Saved") {
        queueMessageAnswer(kOk);
        test::doubleClickFile(kPickerW, "punkty.txt");
    } else if (event == "picker W: frame") {
        closeByFrame(kPickerW);
    } else if (event == "picker K: frame") {
        closeByFrame(kPickerK);
    } else {
        // A misspelt event fails the row, which could otherwise pass with a step left out.
        QFAIL(qPrintable("unknown event " + event));
    }
    // The plain mouse clicks above do not settle by themselves as test::trigger does, so queued
    // work is finished here before the next event.
    test::settle();
}

}  // namespace

class FlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The W record gives the W picker one point to save; the K record is of another kind.
        m_folder.write("load/punkty.txt", "1,10,20,30,W\r\n2,11,21,31,K\r\n");
    }

    // Resets windows and messages but not the folder, so files written by one row or test are
    // still there for the next.
    void init() { test::freshStart(); }

    void windowsOpenAfterEachEvent_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("open");  // in the order they opened
        QTest::addColumn<bool>("ended");

        // Beginnings shared by many rows. After toChooser only the chooser is open; after toPicker
        // the W picker is, with the main window opened after it.
        const QStringList toChooser{"start", "main: Punkty", "dialog: Dalej filled"};
        const QStringList toPicker = toChooser + QStringList{"chooser: W"};

        QTest::newRow("program start") << QStringList{"start"} << QStringList{kMain} << false;
        QTest::newRow("main: Punkty opens the dialog, closing the main window")
            << QStringList{"start", "main: Punkty"} << QStringList{kDialog} << false;
        QTest::newRow("dialog: Dalej with both fields opens the chooser")
            << toChooser << QStringList{kChooser} << false;
        QTest::newRow("dialog: Anuluj goes back to the main window")
            << QStringList{"start", "main: Punkty", "dialog: Anuluj"} << QStringList{kMain} << false;
        QTest::newRow("chooser: kind command opens its picker, main window behind")
            << toPicker << QStringList{kPickerW, kMain} << false;
        QTest::newRow("chooser: Koniec goes back to the main window")
            << toChooser + QStringList{"chooser: Koniec"} << QStringList{kMain} << false;
        QTest::newRow("chooser: frame goes back to the main window")
            << toChooser + QStringList{"chooser: frame"} << QStringList{kMain} << false;
        QTest::newRow("picker: Zamknij brings back the chooser")
            << toPicker + QStringList{"picker W: Zamknij"} << QStringList{kChooser} << false;
        QTest::newRow("picker: a Saved conversion brings back the chooser")
            << toPicker + QStringList{"picker W: Saved"} << QStringList{kChooser} << false;
        QTest::newRow("picker: frame brings back the chooser")
            << toPicker + QStringList{"picker W: frame"} << QStringList{kChooser} << false;
        QTest::newRow("main: Koniec, Yes ends at once")
            << QStringList{"start", "main: Koniec, Yes"} << QStringList{} << true;
        QTest::newRow("main: Koniec, No changes nothing")
            << QStringList{"start", "main: Koniec, No"} << QStringList{kMain} << false;
        QTest::newRow("main: frame with no other window ends")
            << QStringList{"start", "main: frame"} << QStringList{} << true;
        // The program ends with its last window, so closing the main window does not end it while
        // a picker remains.
        QTest::newRow("main: frame while a picker is open leaves the picker")
            << toPicker + QStringList{"main: frame"} << QStringList{kPickerW} << false;
        QTest::newRow("picker closed after the main window brings back the chooser")
            << toPicker + QStringList{"main: frame", "picker W: frame"} << QStringList{kChooser} << false;
        // Punkty closes the main window here too, and the dialog joins the list after the picker
        // that was already open.
        QTest::newRow("main: Punkty while a picker is open")
            << toPicker + QStringList{"main: Punkty"} << QStringList{kPickerW, kDialog} << false;
        // Step by step the list goes from picker W and main, to picker W and dialog, to picker W
        // and chooser, to picker W, picker K and main.
        QTest::newRow("a second picker of another kind beside the first")
            << toPicker + QStringList{"main: Punkty", "dialog: Dalej filled", "chooser: K"}
            << QStringList{kPickerW, kPickerK, kMain} << false;
        // Starts from picker W, picker K and main. Saving in W closes that picker and brings the
        // chooser back in place of the main window, while picker K stays.
        QTest::newRow("each of two pickers converts and closes on its own")
            << toPicker + QStringList{"main: Punkty", "dialog: Dalej filled", "chooser: K", "picker W: Saved"}
            << QStringList{kPickerK, kChooser} << false;
        // Choosing a kind whose picker is already open leaves the chooser standing and does not
        // open the main window, unlike a first choice.
        QTest::newRow("showing an open picker makes no second copy")
            << toPicker + QStringList{"main: Punkty", "dialog: Dalej filled", "chooser: W"}
            << QStringList{kPickerW, kChooser} << false;
    }

    void windowsOpenAfterEachEvent()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, open);
        QFETCH(bool, ended);

        std::string suffixAtDalej;
        for (const QString& event : events) {
            act(event);
            // A failed check inside act returns only from act, so the row has to be stopped here;
            // otherwise later events would run on windows that may not exist.
            if (QTest::currentTestFailed())
                return;
            // Each Dalej overwrites the last value, so the comparison at the end is against the
            // latest case data entered.
            if (event == "dialog: Dalej filled")
                suffixAtDalej = Module1::CaseSuffix();
        }
        QCOMPARE(openForms(), open);
        QCOMPARE(programEnded(), ended);
        for (const QString& name : open) {
            QVERIFY2(openForm(name)->isVisible(), qPrintable(name));
            // Counts closed windows not yet deleted as well, so a second copy is caught even when
            // openForms does not list it.
            QCOMPARE(test::liveWindows(name), 1);
        }
        // Stays empty in rows without a Dalej. In the others, the events that follow it must leave
        // the case data alone.
        if (!suffixAtDalej.empty())
            QCOMPARE(Module1::CaseSuffix(), suffixAtDalej);
    }

    void pickerReopenedAfterSavedStartsAtLoad()
    {
        QDir(m_folder.path()).mkpath("load/deeper");
        // Has the same name as the file in load, so the Saved event finds it after the picker has
        // moved to this folder.
        m_folder.write("load/deeper/punkty.txt", "1,10,20,30,W\n");
        for (const char* event : {"start", "main: Punkty", "dialog: Dalej filled", "chooser: W"})
            act(event);
        auto* dir1 = test::find<FolderList>(kPickerW, "Dir1");
        QVERIFY(dir1->setPath(m_folder.path("load/deeper")));
        act("picker W: Saved");
        QCOMPARE(openForms(), QStringList{kChooser});
        act("chooser: W");
        // Looked up again because the first list belonged to the picker that closed after saving.
        dir1 = test::find<FolderList>(kPickerW, "Dir1");
        QCOMPARE(dir1->Path(), QDir::toNativeSeparators(m_folder.path("load")));
    }

    void mainWindowStandsBehindPicker()
    {
        for (const char* event : {"start", "main: Punkty", "dialog: Dalej filled", "chooser: W"})
            act(event);
        // A desktop activates a window when it has mapped it.
        QTRY_COMPARE(QApplication::activeWindow(), openForm(kPickerW));
    }

    void quitQuestionIsAskedWithTitleAndIcon()
    {
        act("start");
        test::ModalBoxPresser presser(QMessageBox::No);
        test::trigger(kMain, "Command1(2)");
        QCOMPARE(presser.text(), QString("Czy chcesz zakończyć pracę programu?"));
        QCOMPARE(presser.title(), QString("Koniec pracy"));
        // The real box is logged too, which lets the button set and icon be checked after it has
        // closed.
        const ShownMessage& asked = shownMessages().last();
        QCOMPARE(asked.buttons, Buttons::YesNo);
        QCOMPARE(asked.icon, Icon::Question);
        QCOMPARE(openForms(), QStringList{kMain});

        // The first presser stopped its timer after its one press, so it does not answer No to
        // this second box.
        test::ModalBoxPresser yes(QMessageBox::Yes);
        test::trigger(kMain, "Command1(2)");
        // The end is only recorded by the handler set in freshStart, so the test runs on and can
        // check that the windows are gone.
        QVERIFY(programEnded());
        QVERIFY(openForms().isEmpty());
    }

private:
    // Lives as long as the test object, so the program's folder stays set through every row.
    test::AppFolder m_folder;
};

QTEST_MAIN(FlowTest)
#include "flow_test.moc"
