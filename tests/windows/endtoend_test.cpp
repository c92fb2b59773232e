/*
 * Walks the program from the main window to written batch files with mouse clicks and typed keys,
 * then compares files, box texts and open windows with what is expected. Each test has its own
 * temporary application folder, made by init and dropped by cleanup, with a point file ready in
 * it. Message boxes are met in two ways: a real box is pressed from a timer set up before the
 * click that opens it, or an answer is queued beforehand. Either must be in place before the file
 * is double-clicked, since the conversion runs inside that click.
 */
#include "expected.h"
#include "fixture.h"
#include "module1.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

using namespace wsadnik;
using namespace wsadnik::platform;

namespace {

// Four records of five items, the kind code last. W and w both count as water, so the W picker
// saves two points and the K picker one; the G record belongs to neither run and is not reported
// as unknown.
const QByteArray kPoints = "1,5512345.12,4567890.34,210.50,W\r\n"
                           "2,5512350.00,4567895.10,210.45,w\r\n"
                           "3,5512360.77,4567901.02,211.00,K\r\n"
                           "4,5512371.10,4567910.95,211.20,G\r\n";

// The batch file's code page for the letters the test types.
QByteArray windows1250(const QString& text)
{
    static const QHash<QChar, char> polish{
        {u'ą', '\xB9'}, {u'ć', '\xE6'}, {u'ę', '\xEA'}, {u'ł', '\xB3'}, {u'ń', '\xF1'}, {u'ó', '\xF3'},
        {u'ś', '\x9C'}, {u'ź', '\x9F'}, {u'ż', '\xBF'}, {u'Ą', '\xA5'}, {u'Ć', '\xC6'}, {u'Ę', '\xCA'},
        {u'Ł', '\xA3'}, {u'Ń', '\xD1'}, {u'Ó', '\xD3'}, {u'Ś', '\x8C'}, {u'Ź', '\x8F'}, {u'Ż', '\xAF'}};
    QByteArray bytes;
    // ASCII passes through unchanged and other letters go by the table, so ł becomes the single
    // byte B3. A letter the table lacks becomes a question mark.
    for (QChar c : text)
        bytes += c.unicode() < 0x80 ? char(c.unicode()) : polish.value(c, '?');
    return bytes;
}

const QString kWaterBatch = test::batchName(expected::kind("W"));

// Clicks the middle of the command's rectangle in the menu bar, so the mouse path is tested as
// well, where test::trigger calls the action directly. If the form is not open, the lookup gives
// null and the check stops here before the bar is touched.
void clickMenu(const QString& form, const QString& command)
{
    auto* action = test::find<QAction>(form, command);
    QVERIFY2(action, qPrintable(command));
    auto* bar = openForm(form)->findChild<QMenuBar*>();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
    test::settle();
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        test::freshStart();
        m_folder = std::make_unique<test::AppFolder>();
        m_folder->write("load/punkty.txt", kPoints);
    }
    // The old folder must go before init makes the next one. AppFolder's destructor clears the
    // program's folder setting, so an old folder replaced by assignment would wipe the setting its
    // successor had just made.
    void cleanup() { m_folder.reset(); }

    void pointFileBecomesBatchFilesKindAfterKind()
    {
        startProgram();
        clickMenu("MDIForm1", "Command1(1)");  // Punkty

        // A precinct with Polish letters, chosen with the mouse; the case number typed.
        auto* list = test::find<QListWidget>("Ladowacz", "List1");
        // Takes the first name whose Windows-1250 bytes differ from its Latin-1 bytes. A name with
        // ł qualifies, but one whose only Polish letter is ó does not, because ó is F3 in both and
        // would not show a wrong code page.
        QListWidgetItem* precinct = nullptr;
        for (int row = 0; row < list->count() && !precinct; ++row) {
            if (windows1250(list->item(row)->text()) != list->item(row)->text().toLatin1())
                precinct = list->item(row);
        }
        QVERIFY(precinct);
        // An item scrolled out of view has its rectangle outside the viewport, where the click
        // would miss it.
        list->scrollToItem(precinct);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(precinct).center());
        // Copied now, because the item belongs to the dialog's list and Dalej closes the dialog.
        const QString name = precinct->text();
        auto* kerg = test::find<QLineEdit>("Ladowacz", "kerg1(0)");
        QTest::mouseClick(kerg, Qt::LeftButton);
        QTest::keyClicks(kerg, "GKN.6640.12.2024");
        QTest::mouseClick(test::find<QPushButton>("Ladowacz", "Command1"), Qt::LeftButton);  // Dalej
        test::settle();
        QCOMPARE(openForms(), QStringList{"Ewmapa"});

        const QByteArray suffix = ";GKN.6640.12.2024;" + windows1250(name) + ";";
        // Builds the whole expected file: one record line per item string, each with the case
        // suffix, wrapped in what the kind's batch file has around its records.
        const auto batchFile = [&suffix](const expected::Kind& kind, std::initializer_list<std::string_view> items) {
            std::string records;
            for (std::string_view item : items)
                records += expected::recordLine(kind, item, suffix.toStdString());
            return QByteArray::fromStdString(expected::batchFile(kind, records));
        };
        const expected::Kind& water = expected::kind("W");
        const expected::Kind& sewer = expected::kind("K");
        // In memory the suffix is UTF-8; only the file holds Windows-1250, hence the two forms of
        // the name.
        QCOMPARE(QString::fromStdString(Module1::CaseSuffix()), ";GKN.6640.12.2024;" + name + ";");

        // Punkty ZUDP, then W, from the open menu.
        clickMenu("Ewmapa", "Command5");
        auto* kinds = test::find<QMenu>("Ewmapa", "Command5");
        // The click position is taken from the popup's own layout, so the popup has to be on
        // screen first.
        QTRY_VERIFY(kinds->isVisible());
        QTest::mouseClick(kinds, Qt::LeftButton, {},
                          kinds->actionGeometry(test::find<QAction>("Ewmapa", "Command12")).center());
        test::settle();
        QCOMPARE(openForms(), (QStringList{"Lista_plik_w", "MDIForm1"}));

        {
            test::ModalBoxPresser presser(QMessageBox::Ok);
            test::doubleClickFile("Lista_plik_w", "punkty.txt");
            QCOMPARE(presser.text(), "Dane zapisano w pliku " + QDir::toNativeSeparators(m_folder->path(kWaterBatch))
                                         + "\nZapisano punktów: 2");
            QCOMPARE(presser.title(), QString("Wsadnik"));
        }
        QCOMPARE(openForms(), QStringList{"Ewmapa"});
        QCOMPARE(m_folder->read(kWaterBatch),
                 batchFile(water, {"1;5512345.12;4567890.34;210.50", "2;5512350.00;4567895.10;210.45"}));

        // K with the same case data, the dialog not asked again.
        test::trigger("Ewmapa", "Command9");
        // No real box opens this time: the queued answer stands in for the press.
        queueMessageAnswer(kOk);
        test::doubleClickFile("Lista_plik_k", "punkty.txt");
        QCOMPARE(openForms(), QStringList{"Ewmapa"});
        QCOMPARE(m_folder->read(test::batchName(sewer)), batchFile(sewer, {"3;5512360.77;4567901.02;211.00"}));
    }

    // A file written in another shape is saved by the rules, and the box
    // says what was skipped and what the file's first line shows.
    void recordsOfNoKindAreToldInTheBox()
    {
        // The heading row has five items like a point, so it reads as a whole record, and its last
        // item, Kod, is no known kind. One record is skipped and one saved.
        m_folder->write("load/nazwy.txt", "Nr,X,Y,H,Kod\r\n15,512,634,10,W\r\n");
        test::openPicker();
        test::ModalBoxPresser presser(QMessageBox::Ok);
        test::doubleClickFile("Lista_plik_w", "nazwy.txt");
        QCOMPARE(presser.text(), "Dane zapisano w pliku " + QDir::toNativeSeparators(m_folder->path(kWaterBatch))
                                     + "\nZapisano punktów: 1"
                                       "\nPominięto rekordów z nieznanym kodem rodzaju: 1; pierwszy w wierszu 1: "
                                       "„Nr”, „X”, „Y”, „H”, „Kod”"
                                       "\nWiersz 1 zawiera nazwy kolumn, a nie punkt. Proszę usunąć ten wiersz.");
        QCOMPARE(openForms(), QStringList{"Ewmapa"});
    }

    // With a picker open, "Punkty" opens the dialog; closing the picker brings
    // back the chooser, which closes the dialog and so writes empty case data.
    void emptyCaseDataLeftByTheWindowsIsRefused()
    {
        test::openPicker();
        test::trigger("MDIForm1", "Command1(1)");
        QCOMPARE(openForms(), (QStringList{"Lista_plik_w", "Ladowacz"}));
        openForm("Lista_plik_w")->close();  // the frame's close button
        test::settle();
        QCOMPARE(openForms(), QStringList{"Ewmapa"});
        // Filled case data reads like ;K-1;name; so three bare semicolons mean that both values
        // are empty.
        QCOMPARE(Module1::CaseSuffix(), std::string(";;;"));

        test::trigger("Ewmapa", "Command12");
        test::ModalBoxPresser presser(QMessageBox::Ok);
        test::doubleClickFile("Lista_plik_w", "punkty.txt");
        QCOMPARE(presser.text(), QString("Niepoprawne dane uzupełniające do konwersji"));
        QCOMPARE(presser.title(), QString("Wsadnik"));
        QCOMPARE(openForms(), (QStringList{"Lista_plik_w", "MDIForm1"}));
        QVERIFY(QDir(m_folder->path("wsad")).isEmpty());
    }

    void failedRunsKeepThePickerAndTheEarlierFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withoutWsad");
        QTest::addColumn<QString>("message");
        QTest::newRow("malformed point file")
            << "zly.txt" << false << "Niepoprawny format pliku!\nWiersz 2, element 9: plik kończy się wewnątrz rekordu";
        QTest::newRow("no wsad folder") << "punkty.txt" << true << "Nie można utworzyć pliku %1";
    }
    void failedRunsKeepThePickerAndTheEarlierFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, withoutWsad);
        QFETCH(QString, message);

        m_folder->write("load/zly.txt", "1,10,20,30,W\n2,11,21\n");  // eight items
        m_folder->write(kWaterBatch, "earlier batch file\r\n");
        if (withoutWsad)
            QVERIFY(QDir(m_folder->path("wsad")).removeRecursively());
        test::openPicker();
        // Taken before the run, to show afterwards that a failure changes neither the case data
        // nor the folder the picker stands in.
        const std::string suffix = Module1::CaseSuffix();
        const QString folder = test::find<FolderList>("Lista_plik_w", "Dir1")->Path();

        queueMessageAnswer(kOk);
        test::doubleClickFile("Lista_plik_w", file);

        // Also guards the index below: a failed comparison leaves the test before the list is
        // read.
        QCOMPARE(shownMessages().size(), 1);
        // Only the second row's message contains %1, and replace leaves the other one as it is.
        QCOMPARE(shownMessages()[0].text, QString(message).replace("%1", QDir::toNativeSeparators(m_folder->path(kWaterBatch))));
        QCOMPARE(openForms(), (QStringList{"Lista_plik_w", "MDIForm1"}));
        QCOMPARE(test::find<FolderList>("Lista_plik_w", "Dir1")->Path(), folder);
        QCOMPARE(Module1::CaseSuffix(), suffix);
        // A failed run must neither create the missing folder nor touch a byte of the earlier
        // batch file.
        if (withoutWsad)
            QVERIFY(!QDir(m_folder->path("wsad")).exists());
        else
            QCOMPARE(m_folder->read(kWaterBatch), QByteArray("earlier batch file\r\n"));
    }

    // The notes after "Niepoprawny format pliku!" are long lines: the real
    // box wraps them within a width that fits the screen and shows all of
    // every line.
    void aLongNoteIsShownWholeInABoxThatFits()
    {
        QByteArray lines;
        for (int n = 1; n <= 8; ++n)
            lines += QByteArray::number(n) + ",5512345.12,4567890.34,210.50,W" + (n == 4 ? "," : "") + "\r\n";
        m_folder->write("load/zly.txt", lines);
        m_folder->write(kWaterBatch, "earlier batch file\r\n");
        test::openPicker();

        QString text;
        bool fits = false;
        // Runs inside the box's own event loop while the double click below is still waiting. It
        // only stores its findings, as a failed check here would return before the button is
        // pressed and leave the box open.
        test::OnShownBox check([&](QMessageBox* box) {
            text = box->text();
            const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            const QRect screen = box->screen()->availableGeometry();
            // The label must exist, wrap, and be at least as tall as its text needs at its width.
            // The last condition asks for 40 average characters of width, so a narrow, very tall
            // box does not pass.
            fits = label && label->wordWrap() && box->frameGeometry().width() <= screen.width()
                && screen.contains(box->frameGeometry())
                && label->height() >= label->heightForWidth(label->width())
                && box->width() >= label->fontMetrics().averageCharWidth() * 40;
            box->button(QMessageBox::Ok)->click();
        });
        test::doubleClickFile("Lista_plik_w", "zly.txt");
        QCOMPARE(text, QString("Niepoprawny format pliku!\n"
                               "Wiersz 8, element 42: plik kończy się wewnątrz rekordu\n"
                               "Wiersz 4 ma 6 elementów, a wiersze przed nim po 5: kończy się przecinkiem po "
                               "ostatniej wartości, co dodaje pusty element. Proszę usunąć ten przecinek."));
        QVERIFY(fits);
        QCOMPARE(m_folder->read(kWaterBatch), QByteArray("earlier batch file\r\n"));
    }

private:
    std::unique_ptr<test::AppFolder> m_folder;
};

QTEST_MAIN(EndToEndTest)
#include "endtoend_test.moc"
