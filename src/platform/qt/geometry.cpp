/*
 * Turns lengths in twips into pixels at a given DPI, and sets a control's geometry from its place
 * in twips at the DPI that screenDpi() gives at that moment.
 */
#include "geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace wsadnik::platform {

namespace {
double g_testDpi = 0;
}

int twipsToPixels(int twips, double dpi)
{
    // Rounds to the nearest pixel: at 96 DPI, 120 twips give exactly 8, and 100 twips give 6.67,
    // so 7.
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

QRect toPixels(const Place& place, double dpi)
{
    return {twipsToPixels(place.left, dpi), twipsToPixels(place.top, dpi),
            twipsToPixels(place.width, dpi), twipsToPixels(place.height, dpi)};
}

QSize toPixels(QSize twips, double dpi)
{
    return {twipsToPixels(twips.width(), dpi), twipsToPixels(twips.height(), dpi)};
}

double screenDpi()
{
    if (g_testDpi > 0)
        return g_testDpi;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

void setDpiForTests(double dpi) { g_testDpi = dpi; }

void place(QWidget* control, const Place& place) { control->setGeometry(toPixels(place, screenDpi())); }

}  // namespace wsadnik::platform
