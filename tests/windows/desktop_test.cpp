// Every window at its outer size from the window tables, centred, at every
// opening, with or without a window manager. Offscreen the sizes are checked
// at 96 and 144 dpi; on a display at the display's own setting, with the
// frame the window manager drew (scripts/desktop-tests.sh).
#include "fixture.h"
#include "forms.h"
#include "geometry.h"
#include "systemframe.h"

#include <QLineEdit>
#include <QHash>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <cmath>

using namespace wsadnik;
using namespace wsadnik::platform;

namespace {

bool onDisplay() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

// Opens a window by the road a user takes to it.
void openByRoad(const QString& form)
{
    startProgram();
    if (form == "MDIForm1")
        return;
    test::trigger("MDIForm1", "Command1(1)");
    if (form == "Ladowacz")
        return;
    test::find<QLineEdit>("Ladowacz", "kerg1(0)")->setText("K-1");
    test::find<QListWidget>("Ladowacz", "List1")->item(0)->setSelected(true);
    QTest::mouseClick(test::find<QPushButton>("Ladowacz", "Command1"), Qt::LeftButton);
    test::settle();
    if (form == "Ewmapa")
        return;
    test::trigger("Ewmapa", "Command12");
}

int openings() { return qMax(1, qEnvironmentVariableIntValue("WSADNIK_OPENINGS")); }

struct Measured {
    QSize outer;   // the desktop's pixels, frame included
    QPoint centreOff;  // twice the frame's centre minus twice the screen's
    QMargins frame;
    int menuBar;   // the desktop's pixels
};

Measured measure(Form* window)
{
    const qreal scale = window->devicePixelRatio();
    const QMargins frame = windowFrame(window);
    auto* bar = window->findChild<QMenuBar*>();
    const int menuBar = bar ? qRound(bar->height() * scale) : 0;
    // As the system holds them: on X11 the client area as the X server has
    // it grown by the window manager's frame, on an area openbox reserves
    // no part of; on Windows the system's own rectangle and work area.
    const QRect outer = outerRect(window);
    const QRect area = workArea(window);
    const QPoint centreOff = 2 * outer.topLeft() + QPoint(outer.width(), outer.height()) - 2 * area.topLeft()
                           - QPoint(area.width(), area.height());
    return {outer.size(), centreOff, frame, menuBar};
}


// How far each grid line of the main window's map stands out of the sea on
// both sides of it: the median, along the line, of its brightest pixel's red
// over the sea's (the grid is lighter than the sea in every channel). The
// map's 12 by 6 fields are found in the window's own pixels.
QList<int> gridLines(const QImage& shot)
{
    const QRgb background = shot.pixel(0, 0);
    QRect map;
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != background) {
                map |= QRect(x, y, 1, 1);
                ++counts[shot.pixel(x, y)];
            }
        }
    }
    const QRgb sea = std::max_element(counts.cbegin(), counts.cend()).key();
    const auto isSea = [sea](QRgb colour) {
        return qAbs(qRed(colour) - qRed(sea)) <= 6 && qAbs(qGreen(colour) - qGreen(sea)) <= 6
            && qAbs(qBlue(colour) - qBlue(sea)) <= 6;
    };
    QList<int> medians;
    for (bool vertical : {true, false}) {
        const int fields = vertical ? 12 : 6;
        for (int line = 1; line < fields; ++line) {
            const int at = vertical ? int(map.left() + map.width() * line / double(fields))
                                    : int(map.top() + map.height() * line / double(fields));
            const int from = vertical ? map.top() : map.left();
            const int to = vertical ? map.bottom() : map.right();
            QList<int> contrasts;
            for (int along = from; along <= to; ++along) {
                const auto pixel = [&](int across) {
                    return vertical ? shot.pixel(at + across, along) : shot.pixel(along, at + across);
                };
                if (!isSea(pixel(-4)) || !isSea(pixel(4)))
                    continue;
                contrasts << std::max({qRed(pixel(-1)), qRed(pixel(0)), qRed(pixel(1))}) - qRed(sea);
            }
            std::sort(contrasts.begin(), contrasts.end());
            medians << (contrasts.isEmpty() ? 0 : contrasts[contrasts.size() / 2]);
        }
    }
    return medians;
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        test::freshStart();
        setDpiForTests(0);
    }
    void cleanupTestCase() { setDpiForTests(0); }

    void everyOpeningHasTheTablesSizeCentred_data()
    {
        QTest::addColumn<double>("dpi");  // 0: the display's own
        QTest::addColumn<QString>("form");
        QTest::addColumn<QSize>("twips");  // outer size from the window tables
        QTest::addColumn<int>("lowest");   // the lowest control's bottom, twips; 0: none
        const QList<double> settings = onDisplay() ? QList<double>{0} : QList<double>{96, 144};
        for (double dpi : settings) {
            const QByteArray at = dpi > 0 ? " at " + QByteArray::number(dpi) : QByteArray(" on the display");
            QTest::newRow("main" + at) << dpi << "MDIForm1" << QSize(4380, 3540) << 0;
            // Anuluj: top 2520, height 375.
            QTest::newRow("dialog" + at) << dpi << "Ladowacz" << QSize(4575, 3015) << 2520 + 375;
            QTest::newRow("chooser" + at) << dpi << "Ewmapa" << QSize(4680, 2205) << 0;
            // Dir1: top 480, height 6165.
            QTest::newRow("picker" + at) << dpi << "Lista_plik_w" << QSize(7965, 6765) << 480 + 6165;
        }
    }
    void everyOpeningHasTheTablesSizeCentred()
    {
        QFETCH(double, dpi);
        QFETCH(QString, form);
        QFETCH(QSize, twips);
        QFETCH(int, lowest);
        test::AppFolder folder;
        setDpiForTests(dpi);

        for (int opening = 1; opening <= openings(); ++opening) {
            openByRoad(form);
            Form* window = openForm(form);
            QVERIFY(window);
            QVERIFY2(QTest::qWaitForWindowExposed(window, 10000), qPrintable(QString("opening %1").arg(opening)));
            const qreal desktopDpi = dpi > 0 ? dpi : window->screen()->logicalDotsPerInch() * window->devicePixelRatio();
            const auto px = [desktopDpi](int t) { return int(std::lround(t * desktopDpi / 1440)); };
            // Seen at once and a moment later: the window must not jump.
            for (int look : {0, 150}) {
                QTest::qWait(look);
                const Measured m = measure(window);
                QSize expected(px(twips.width()), px(twips.height()));
                // Taller only where the frame and menu bar would cut the lowest control off.
                if (lowest > 0)
                    expected.setHeight(qMax(expected.height(), m.frame.top() + m.frame.bottom() + m.menuBar + px(lowest)));
                const QString what = QString("%1, opening %2, after %3 ms: %4x%5, expected %6x%7, centre off %8,%9")
                                         .arg(form).arg(opening).arg(look)
                                         .arg(m.outer.width()).arg(m.outer.height())
                                         .arg(expected.width()).arg(expected.height())
                                         .arg(m.centreOff.x() / 2.0).arg(m.centreOff.y() / 2.0);
                QVERIFY2(qAbs(m.outer.width() - expected.width()) <= 1, qPrintable(what));
                QVERIFY2(qAbs(m.outer.height() - expected.height()) <= 1, qPrintable(what));
                QVERIFY2(qAbs(m.centreOff.x()) <= 2 && qAbs(m.centreOff.y()) <= 2, qPrintable(what));
            }
            test::freshStart();
        }
    }

    void fixedWindowsUndoMaximiseAndTheDialogMinimise_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("state");
        QTest::newRow("main: maximise") << "MDIForm1" << int(Qt::WindowMaximized);
        QTest::newRow("picker: maximise") << "Lista_plik_w" << int(Qt::WindowMaximized);
        QTest::newRow("dialog: maximise") << "Ladowacz" << int(Qt::WindowMaximized);
        QTest::newRow("dialog: minimise") << "Ladowacz" << int(Qt::WindowMinimized);
        QTest::newRow("chooser: maximise") << "Ewmapa" << int(Qt::WindowMaximized);
    }
    void fixedWindowsUndoMaximiseAndTheDialogMinimise()
    {
        QFETCH(QString, form);
        QFETCH(int, state);
        test::AppFolder folder;
        openByRoad(form);
        Form* window = openForm(form);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
#ifdef Q_OS_WIN
        // No sizing border and no maximise box in the frame the system draws.
        const auto style = GetWindowLongPtrW(reinterpret_cast<HWND>(window->winId()), GWL_STYLE);
        QVERIFY(!(style & WS_THICKFRAME));
        QVERIFY(!(style & WS_MAXIMIZEBOX));
#endif
        const QRect home = window->geometry();

        // What a window manager's frame button asks for.
        window->setWindowState(Qt::WindowState(state));
        QTRY_VERIFY(!(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)));
        // Within a pixel: a scaled desktop rounds the window's pixels both ways.
        const auto atHome = [&home](const QRect& at) {
            return qAbs(at.x() - home.x()) <= 1 && qAbs(at.y() - home.y()) <= 1
                && qAbs(at.width() - home.width()) <= 1 && qAbs(at.height() - home.height()) <= 1;
        };
        QTRY_VERIFY2(atHome(window->geometry()), qPrintable(QString("%1,%2 %3x%4").arg(window->geometry().x())
                                                              .arg(window->geometry().y()).arg(window->geometry().width())
                                                              .arg(window->geometry().height())));
        QVERIFY(window->isVisible());
    }

    // The map is one picture scaled to the window: at 125 % and 150 % its
    // grid must show as at 100 %, every line, where a scaled drawing of the
    // rendered picture lost lines between its samples.
    void mapShowsEveryGridLineAtEveryScale_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::newRow("100 %") << 96.0;
        QTest::newRow("125 %") << 120.0;
        QTest::newRow("150 %") << 144.0;
    }
    void mapShowsEveryGridLineAtEveryScale()
    {
        QFETCH(double, dpi);
        setDpiForTests(dpi);
        startProgram();
        QWidget* map = test::find<QWidget>("MDIForm1", "Picture");
        QVERIFY(map);
        QVERIFY(QTest::qWaitForWindowExposed(map->window()));
        const QList<int> lines = gridLines(map->grab().toImage().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(lines.size(), 11 + 5);
        QString seen;
        for (int contrast : lines)
            seen += QString::number(contrast) + ' ';
        // A lost line is 0; whole, from the SVG or the PNG, 12 and more.
        for (int contrast : lines)
            QVERIFY2(contrast >= 8, qPrintable("grid lines, vertical then horizontal: " + seen));
    }

    void shownAgainComesToTheFront()
    {
        test::AppFolder folder;
        openByRoad("Lista_plik_w");
        Form* picker = openForm("Lista_plik_w");
        // Main window, "Punkty", "Dalej", "W" again while the picker stands open.
        test::trigger("MDIForm1", "Command1(1)");
        test::find<QLineEdit>("Ladowacz", "kerg1(0)")->setText("K-2");
        test::find<QListWidget>("Ladowacz", "List1")->item(1)->setSelected(true);
        QTest::mouseClick(test::find<QPushButton>("Ladowacz", "Command1"), Qt::LeftButton);
        test::settle();
        QTRY_COMPARE(QApplication::activeWindow(), openForm("Ewmapa"));
        test::trigger("Ewmapa", "Command12");
        QCOMPARE(openForm("Lista_plik_w"), picker);
        QTRY_COMPARE(QApplication::activeWindow(), picker);
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
