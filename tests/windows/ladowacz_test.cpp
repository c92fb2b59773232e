/*
 * Drives the case dialog through its real widgets and checks what it accepts, what it says and
 * what it leaves behind. Most tests start the program, open the dialog from the main window, fill
 * the case number and the precinct list, and press a button; the outcome is then read from the
 * recorded messages, the open windows, the focus and the suffix in Module1. The geometry test
 * instead shows the form directly at a set DPI. That DPI is shared state, so it is put back to 0
 * before each test and after the last.
 */
#include "controls.h"
#include "fixture.h"
#include "geometry.h"
#include "ladowacz.h"
#include "module1.h"
#include "precincts.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>

using namespace wsadnik;
using namespace wsadnik::platform;

namespace {

const QString kDialog = "Ladowacz";

// Looked up anew at each call and not kept, because the dialog is closed and opened again within
// one test and an old pointer could dangle.
QLineEdit* kerg() { return test::find<QLineEdit>(kDialog, "kerg1(0)"); }
QListWidget* list1() { return test::find<QListWidget>(kDialog, "List1"); }

// The length is passed along because a string_view need not end in a zero byte. The index is not
// checked, so it must lie within the register.
QString precinct(std::size_t index)
{
    const std::string_view name = precinctRegister()[index];
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

void openDialog()
{
    startProgram();
    test::trigger("MDIForm1", "Command1(1)");
}

// A name can stand in the list twice; copy picks which one, 0 being the first. The size check
// returns before items[copy] could reach past the end: one match and copy 1 fails as 1 > 1 is
// false.
void select(const QString& name, int copy = 0)
{
    const auto items = list1()->findItems(name, Qt::MatchExactly);
    QVERIFY2(items.size() > copy, qPrintable(name));
    items[copy]->setSelected(true);
}

// The click may leave work for the event loop, such as closing the window, so it is let settle
// before the caller looks at the result.
void press(const QString& button)
{
    QTest::mouseClick(test::find<QPushButton>(kDialog, button), Qt::LeftButton);
    test::settle();
}

}  // namespace

class LadowaczTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        test::freshStart();
        setDpiForTests(0);
    }
    void cleanupTestCase() { setDpiForTests(0); }

    void dalejActsByFields_data()
    {
        QTest::addColumn<QString>("caseNumber");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("message");  // empty: the chooser opens
        QTest::addColumn<QString>("focus");

        QTest::newRow("both empty") << "" << false << "Proszę wypełnić pola obowiązkowe" << "kerg1(0)";
        QTest::newRow("case number empty") << "" << true << "Proszę wypełnić pole KERG" << "kerg1(0)";
        QTest::newRow("precinct empty") << "K-1" << false << "Proszę wypełnić pole -obręb-" << "List1";
        QTest::newRow("both filled") << "K-1" << true << "" << "";
        // Blanks are not trimmed away: three of them pass as a case number and the chooser opens.
        QTest::newRow("blanks only count as filled") << "   " << true << "" << "";
        QTest::newRow("semicolon refused") << "K;1" << true << "Numer sprawy zawiera niedozwolony znak"
                                           << "kerg1(0)";
        QTest::newRow("control character refused") << "K\t1" << true
                                                    << "Numer sprawy zawiera niedozwolony znak" << "kerg1(0)";
        // Windows-1250 has no place for "½", while it does hold the Polish letters of the next
        // row.
        QTest::newRow("outside Windows-1250 refused") << "K-1 ½" << true
                                                      << "Numer sprawy zawiera niedozwolony znak" << "kerg1(0)";
        QTest::newRow("Polish letters pass") << "Łódź-ąę/7" << true << "" << "";
        // Fixes the order of the checks: missing fields are reported before bad characters, so
        // "K;1" without a precinct tells of the precinct and moves the focus to the list.
        QTest::newRow("empty precinct before a bad case number") << "K;1" << false
                                                                 << "Proszę wypełnić pole -obręb-" << "List1";
    }
    // An empty message in the row means success: nothing is shown and the chooser takes the
    // dialog's place. Otherwise exactly one message appears, the dialog stays open and the focus
    // goes to the field to be mended.
    void dalejActsByFields()
    {
        QFETCH(QString, caseNumber);
        QFETCH(bool, selected);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        openDialog();
        kerg()->setText(caseNumber);
        if (selected)
            list1()->item(3)->setSelected(true);
        // Fetched while the dialog is sure to be open. It is used again only in the branch where
        // the dialog has to stay.
        Form* dialog = openForm(kDialog);
        queueMessageAnswer(kOk);
        press("Command1");

        if (message.isEmpty()) {
            QVERIFY(shownMessages().isEmpty());
            QCOMPARE(openForms(), QStringList{"Ewmapa"});
            return;
        }
        QCOMPARE(shownMessages().size(), 1);
        QCOMPARE(shownMessages()[0].text, message);
        QCOMPARE(shownMessages()[0].title, QString("Wsadnik"));
        QCOMPARE(shownMessages()[0].buttons, Buttons::Ok);
        QCOMPARE(shownMessages()[0].icon, Icon::None);
        QCOMPARE(openForms(), QStringList{kDialog});
        QCOMPARE(dialog->focusWidget()->objectName(), focus);
    }

    // No answer is queued here, so a real box opens and press waits in it. The presser must
    // therefore exist before the click, to answer from inside that wait.
    void realBoxTellsOfMissingFields()
    {
        openDialog();
        test::ModalBoxPresser presser(QMessageBox::Ok);
        press("Command1");
        QCOMPARE(presser.text(), QString("Proszę wypełnić pola obowiązkowe"));
        QCOMPARE(openForms(), QStringList{kDialog});
    }

    void opensEmptyWithFocusInListAndTabsInOrder()
    {
        openDialog();
        Form* dialog = openForm(kDialog);
        QCOMPARE(dialog->focusWidget(), list1());
        QVERIFY(kerg()->text().isEmpty());
        QVERIFY(list1()->selectedItems().isEmpty());

        QStringList order;
        QWidget* widget = list1();
        // Qt's focus chain is a ring, so the walk ends when it is back at the list. Widgets that
        // Tab does not stop at, such as labels, are passed over; the body runs before the test so
        // that the list itself is counted.
        do {
            if (widget->focusPolicy() & Qt::TabFocus)
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != list1());
        QCOMPARE(order, (QStringList{"List1", "kerg1(0)", "Command1", "Command2"}));
    }

    void listShowsRegisterInPolishOrder()
    {
        openDialog();
        QListWidget* list = list1();
        QCOMPARE(list->count(), 165);
        for (int i = 1; i < list->count(); ++i) {
            // Neighbours may be equal as well as rising, since the register holds a doubled entry
            // that stands side by side once sorted.
            QVERIFY2(polishCollator().compare(list->item(i - 1)->text(), list->item(i)->text()) <= 0,
                     qPrintable(list->item(i - 1)->text() + " / " + list->item(i)->text()));
        }
        // Entries 70 and 97 of the register have the same name. The list must keep both, so a
        // search finds two.
        QCOMPARE(precinct(70), precinct(97));
        QCOMPARE(list->findItems(precinct(70), Qt::MatchExactly).size(), 2);
    }

    // The suffix is the case number and the precinct with a semicolon before, between and after:
    // "A1" and "X" give ";A1;X;", and two empty fields still give ";;;". Both copies of the
    // doubled entry give the same suffix, as it holds the name and not the row.
    void caseSuffixIsWrittenOnClose_data()
    {
        QTest::addColumn<QString>("caseNumber");
        QTest::addColumn<QString>("precinct");
        QTest::addColumn<int>("copy");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("suffix");

        QTest::newRow("A1 in X") << "A1" << "X" << 0 << "Command1" << ";A1;X;";
        QTest::newRow("blanks only, unchanged") << "  " << precinct(0) << 0 << "Command1"
                                                << ";  ;" + precinct(0) + ";";
        QTest::newRow("first copy of the doubled entry") << "K-7" << precinct(70) << 0 << "Command1"
                                                         << ";K-7;" + precinct(70) + ";";
        QTest::newRow("second copy of the doubled entry") << "K-7" << precinct(70) << 1 << "Command1"
                                                          << ";K-7;" + precinct(70) + ";";
        QTest::newRow("Anuluj with both fields empty") << "" << "" << 0 << "Command2" << ";;;";
        QTest::newRow("Anuluj keeps what the fields held") << "B2" << precinct(5) << 0 << "Command2"
                                                           << ";B2;" + precinct(5) + ";";
    }
    // Both buttons have to write the suffix, "Anuluj" too. They differ in the window that follows:
    // the chooser after "Dalej", the main window after "Anuluj".
    void caseSuffixIsWrittenOnClose()
    {
        QFETCH(QString, caseNumber);
        QFETCH(QString, precinct);
        QFETCH(int, copy);
        QFETCH(QString, button);
        QFETCH(QString, suffix);

        openDialog();
        // The test adds this entry itself. The cast is needed because list1 returns the plain
        // QListWidget, and AddItem belongs to SortedListBox.
        if (precinct == "X")
            static_cast<SortedListBox*>(list1())->AddItem("X");
        kerg()->setText(caseNumber);
        if (!precinct.isEmpty())
            select(precinct, copy);
        press(button);
        QCOMPARE(QString::fromStdString(Module1::CaseSuffix()), suffix);
        QCOMPARE(openForms(), QStringList{button == "Command1" ? "Ewmapa" : "MDIForm1"});

        // Opening the dialog again must give empty fields, although the suffix has kept what they
        // held before.
        if (button == "Command2") {
            test::trigger("MDIForm1", "Command1(1)");
            QVERIFY(kerg()->text().isEmpty());
            QVERIFY(list1()->selectedItems().isEmpty());
        }
    }

    // A width of 3135 twips, for one, gives 3135 / 15 = 209 pixels at 96 dpi and 3135 / 10 =
    // 313.5, so 314, at 144. Scaling the 209 by one and a half and cutting off would give 313.
    void dialogControlsStandAtTheirPlaces_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("pixels");
        // The dialog's table in twips, in pixels: 15 twips a pixel at 96 dpi,
        // 10 at 144, halves rounded up.
        QTest::newRow("Label1(1) at 96") << 96.0 << "Label1(1)" << QRect(8, 8, 41, 17);
        QTest::newRow("List1 at 96") << 96.0 << "List1" << QRect(88, 8, 209, 95);
        QTest::newRow("Label1(0) at 96") << 96.0 << "Label1(0)" << QRect(8, 112, 73, 17);
        QTest::newRow("kerg1(0) at 96") << 96.0 << "kerg1(0)" << QRect(88, 112, 209, 19);
        QTest::newRow("Command1 at 96") << 96.0 << "Command1" << QRect(88, 136, 209, 25);
        QTest::newRow("Command2 at 96") << 96.0 << "Command2" << QRect(88, 168, 209, 25);
        QTest::newRow("Label1(1) at 144") << 144.0 << "Label1(1)" << QRect(12, 12, 62, 26);
        QTest::newRow("List1 at 144") << 144.0 << "List1" << QRect(132, 12, 314, 143);
        QTest::newRow("Label1(0) at 144") << 144.0 << "Label1(0)" << QRect(12, 168, 110, 26);
        QTest::newRow("kerg1(0) at 144") << 144.0 << "kerg1(0)" << QRect(132, 168, 314, 29);
        QTest::newRow("Command1 at 144") << 144.0 << "Command1" << QRect(132, 204, 314, 38);
        QTest::newRow("Command2 at 144") << 144.0 << "Command2" << QRect(132, 252, 314, 38);
    }
    void dialogControlsStandAtTheirPlaces()
    {
        QFETCH(double, dpi);
        QFETCH(QString, control);
        QFETCH(QRect, pixels);

        // Set before the form is shown, so that its controls are laid out at this DPI.
        setDpiForTests(dpi);
        Form* dialog = showForm(kDialog);
        QWidget* widget = dialog->findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), dialog->client());
        if (control.startsWith("Label")) {
            // A label may run on to the right to show its whole text.
            QCOMPARE(widget->pos(), pixels.topLeft());
            QCOMPARE(widget->height(), pixels.height());
            QVERIFY(widget->width() >= pixels.width());
            // The label may grow but has to end left of the list, or the two would overlap.
            QVERIFY(widget->geometry().right() < dialog->findChild<QWidget*>("List1")->x());
        } else {
            QCOMPARE(widget->geometry(), pixels);
        }
        QCOMPARE(dialog->client()->pos(), QPoint(0, 0));  // no menu bar above
    }

    void dialogHasFixedBorderAndNoFrameButtons()
    {
        openDialog();
        Form* dialog = openForm(kDialog);
        // Equal smallest and largest sizes are what keeps the user from resizing the window.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
        // The system can ask a window to close without its button, so the request is made
        // directly. After settling, the dialog must still be there; only its own buttons end it.
        dialog->close();  // a frame request the window has no button for
        test::settle();
        QCOMPARE(openForms(), QStringList{kDialog});
    }
};

QTEST_MAIN(LadowaczTest)
#include "ladowacz_test.moc"
