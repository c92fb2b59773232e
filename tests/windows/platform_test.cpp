/*
 * Tests the window, message box, unit conversion and sorting layer through a running Qt event
 * loop. Two test windows are registered once by name; after that, init() resets the program and
 * the static handler counters before every test row, since the tests share both. Message tests
 * either queue an answer beforehand or set up a helper that clicks the real box, and both must be
 * in place before ShowMessage() is called. Window tests separate what must hold right after a call
 * from what must hold after test::settle(), because closed windows are destroyed late.
 */
#include "controls.h"
#include "fixture.h"
#include "geometry.h"
#include "systemframe.h"

#include <QLabel>

using namespace wsadnik;
using namespace wsadnik::platform;

namespace {

// A window that counts its handlers and, on request, closes itself inside
// a handler and goes on using its own members.
class Probe : public Form {
public:
    // Static, so the counts outlive the windows and add up over ProbeA and ProbeB together.
    static inline int loads = 0;
    static inline int unloads = 0;

    explicit Probe(const QString& name) : Form(name, {3000, 2000}) {}

    // Closes the window by its registered name, then writes and reads a member. If closeForm()
    // destroyed the object at once, both accesses would touch freed memory.
    int closeSelfAndGoOn()
    {
        closeForm(name());
        m_after = 42;  // still a live object: destruction is deferred
        return m_after;
    }

protected:
    void Form_Load() override { ++loads; }
    void Form_Unload() override { ++unloads; }

private:
    int m_after = 0;
};

}  // namespace

// Qt Test runs the private slots in order of declaration; a slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The factory passes on the name it is registered under; closeSelfAndGoOn() depends on the
        // two being equal.
        registerForm("ProbeA", [] { return new Probe("ProbeA"); });
        registerForm("ProbeB", [] { return new Probe("ProbeB"); });
    }

    void init()
    {
        test::freshStart();
        Probe::loads = Probe::unloads = 0;
    }

    void twipsBecomePixelsByLogicalDpi_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("one inch at 96") << 1440 << 96.0 << 96;
        QTest::newRow("15 twips a pixel at 96") << 4575 << 96.0 << 305;
        // 4575 * 144 / 1440 is 457.5, so the expected 458 already needs rounding.
        QTest::newRow("10 twips a pixel at 144") << 4575 << 144.0 << 458;
        // 3135 * 144 / 1440 is 313.5; cutting off the fraction would give 313.
        QTest::newRow("half a pixel rounds up") << 3135 << 144.0 << 314;
        QTest::newRow("zero") << 0 << 144.0 << 0;
    }
    void twipsBecomePixelsByLogicalDpi()
    {
        QFETCH(int, twips);
        QFETCH(double, dpi);
        QFETCH(int, pixels);
        QCOMPARE(twipsToPixels(twips, dpi), pixels);
    }

    void polishOrder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Compared character by character, "-10" would come first, because 1 is less than 2.
        QTest::newRow("numbered parts by value") << "Brzeg -2" << "Brzeg -10";
        QTest::newRow("numbers without hyphen") << "Wola 1" << "Wola 2";
        // Were Ł only a variant of L, the second letters would decide and ą would put Łąka before
        // Lipno.
        QTest::newRow("L before Ł") << "Lipno" << "Łąka";
        // Rules out code point order, in which Ł comes after every ASCII letter and so after M.
        QTest::newRow("Ł before M") << "Łąka" << "Maków";
        QTest::newRow("Z before Ź and Ż") << "Zawada" << "Źródła";
        QTest::newRow("Ź before Ż") << "Źródła" << "Żabno";
        QTest::newRow("S before Ś") << "Sokół" << "Śliwice";
        QTest::newRow("a before ą") << "Dab" << "Dąb";
        QTest::newRow("shorter name first") << "Wola" << "Wola Duża";
    }
    void polishOrder()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QVERIFY(polishCollator().compare(before, after) < 0);

        SortedListBox list;
        // The later name goes in first and last, so the box has to sort on insertion and keep the
        // duplicate: after, before, after becomes before, after, after.
        list.AddItem(after);
        list.AddItem(before);
        list.AddItem(after);
        QCOMPARE(list.item(0)->text(), before);
        QCOMPARE(list.item(1)->text(), after);
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.Text(), QString());
        list.item(2)->setSelected(true);
        QCOMPARE(list.Text(), after);
    }

    void queuedAnswerOpensNoBoxAndIsLogged()
    {
        // Has to precede the call, which would otherwise wait for somebody to press a button. The
        // size of 1 below also relies on the log being empty when the test starts.
        queueMessageAnswer(kNo);
        QCOMPARE(ShowMessage("Pytanie?", Buttons::YesNo, Icon::Question, "Tytuł"), kNo);
        QCOMPARE(shownMessages().size(), 1);
        QCOMPARE(shownMessages()[0].title, QString("Tytuł"));
        QCOMPARE(shownMessages()[0].buttons, Buttons::YesNo);
        QCOMPARE(shownMessages()[0].icon, Icon::Question);
    }

    void realBoxCarriesApplicationTitle_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(Buttons::Ok) << int(QMessageBox::Ok) << kOk;
        QTest::newRow("Yes") << int(Buttons::YesNo) << int(QMessageBox::Yes) << kYes;
        QTest::newRow("No") << int(Buttons::YesNo) << int(QMessageBox::No) << kNo;
    }
    void realBoxCarriesApplicationTitle()
    {
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(int, answer);
        // Made before ShowMessage(), which returns only once the box is answered. Text and title
        // are read from the presser afterwards.
        test::ModalBoxPresser presser{QMessageBox::StandardButton(press)};
        QCOMPARE(ShowMessage("Treść", Buttons(buttons)), answer);
        QCOMPARE(presser.text(), QString("Treść"));
        QCOMPARE(presser.title(), QString("Wsadnik"));
    }

    // A point file's items reach the box: markup in them stays text.
    void markupInAMessageIsShownAsText()
    {
        // Stays empty if no label holds the message, so a missing label fails the comparison too.
        QString shown;
        test::OnShownBox reader([&](QMessageBox* box) {
            const auto labels = box->findChildren<QLabel*>();
            for (const QLabel* label : labels) {
                // The format is checked because text() returns the same raw string either way;
                // QLabel's default, Qt::AutoText, would render the tags.
                if (label->text().contains("Kod"))
                    shown = label->textFormat() == Qt::PlainText ? label->text() : QString("markup");
            }
            box->button(QMessageBox::Ok)->click();
        });
        ShowMessage("Kod: <b>W</b><img src=\"x.png\">", Buttons::Ok);
        QCOMPARE(shown, QString("Kod: <b>W</b><img src=\"x.png\">"));
    }

    void messageStandsCentredOnTheWindowThatAsks_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("text");
        QTest::newRow("main window") << "MDIForm1" << "Uwaga pusty napęd!";
        QTest::newRow("case data dialog") << "Ladowacz" << "Proszę wypełnić pola obowiązkowe";
        QTest::newRow("picker") << "Lista_plik_w" << "Uwaga pusty napęd!";
    }
    void messageStandsCentredOnTheWindowThatAsks()
    {
        QFETCH(QString, form);
        QFETCH(QString, text);
        test::AppFolder folder;
        // Each window is opened the way its row needs: the case data dialog is reached through a
        // button of the main window, so the program starts first.
        if (form == "MDIForm1") {
            startProgram();
        } else if (form == "Ladowacz") {
            startProgram();
            test::trigger("MDIForm1", "Command1(1)");
        } else {
            test::openPicker();
        }
        Form* window = openForm(form);
        window->activateWindow();
        // Activation is asynchronous, so the test waits for it before the message is asked for.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QRect asking;
        QRect box;
        test::OnShownBox measurer([&](QMessageBox* shown) {
            // Only a warning: QVERIFY would return from the lambda before the click and leave
            // ShowMessage() waiting.
            if (!QTest::qWaitForWindowActive(shown))
                qWarning("the box is not active");
            QTest::qWait(200);  // the window manager's frame round it
            asking = outerRect(window);  // frame included
            box = outerRect(shown);
            shown->button(QMessageBox::Ok)->click();
        });
        ShowMessage(text);
        // The rectangle is still null, hence invalid, if the measurer never ran.
        QVERIFY(box.isValid());
        // The sum of opposite corners is twice the centre, which avoids halves. Spans 100 to 299
        // and 0 to 400 give 399 and 400: a difference of 1, or half a pixel. The limit of 2 below
        // is therefore one pixel.
        const QPoint off = (box.topLeft() + box.bottomRight()) - (asking.topLeft() + asking.bottomRight());
        const QString what = QString("box %1,%2 %3x%4 on %5,%6 %7x%8")
                                 .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                 .arg(asking.x()).arg(asking.y()).arg(asking.width()).arg(asking.height());
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2, qPrintable(what));  // within a pixel
    }

    void windowOpensOnceAndClosesOnce()
    {
        showForm("ProbeB");  // keeps the program from ending when ProbeA closes
        Form* first = showForm("ProbeA");
        QVERIFY(first && first->isVisible());
        QCOMPARE(showForm("ProbeA"), first);
        // One load for each window; showing ProbeA a second time returned the same object and ran
        // no handler.
        QCOMPARE(Probe::loads, 2);
        QCOMPARE(test::liveWindows("ProbeA"), 1);

        closeForm("ProbeA");
        // The repeated close must do nothing, so the unload count stays at 1.
        closeForm("ProbeA");
        QCOMPARE(Probe::unloads, 1);
        QCOMPARE(openForms(), QStringList{"ProbeB"});
        // QPointer turns null when the object is deleted; the raw pointer must not be used after
        // settle().
        QPointer<Form> gone = first;
        test::settle();
        QVERIFY(gone.isNull());

        Form* again = showForm("ProbeA");
        QVERIFY(again);
        QCOMPARE(Probe::loads, 3);
    }

    void closingOnesOwnWindowInAHandlerIsSafe()
    {
        // The cast holds because the factory registered for ProbeA returns a Probe.
        auto* probe = static_cast<Probe*>(showForm("ProbeA"));
        QPointer<Form> alive = probe;
        QCOMPARE(probe->closeSelfAndGoOn(), 42);
        QVERIFY(!alive.isNull());
        QVERIFY(!probe->isVisible());
        test::settle();
        QVERIFY(alive.isNull());
    }

    void lastWindowEndsProgramOnlyAfterHandover()
    {
        showForm("ProbeA");
        // A handover: the only window closes and another opens in the same handler.
        closeForm("ProbeA");
        showForm("ProbeB");
        // Gives the program its chance to end wrongly over the moment when no window was open.
        test::settle();
        QVERIFY(!programEnded());
        QCOMPARE(openForms(), QStringList{"ProbeB"});

        openForm("ProbeB")->close();  // the frame's close button
        test::settle();
        QVERIFY(programEnded());
    }

    void endRunsNoUnloadHandler()
    {
        showForm("ProbeA");
        showForm("ProbeB");
        // Both windows go without Form_Unload, and from then on showForm() returns null.
        endProgram();
        QCOMPARE(Probe::unloads, 0);
        QVERIFY(openForms().isEmpty());
        QVERIFY(!showForm("ProbeA"));
    }
};

// Supplies main() and the application object. The moc file is included below because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
