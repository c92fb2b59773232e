#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace wsadnik::platform {

// A control's place in twips, as the window tables give it.
struct Place {
    int left, top, width, height;
};

inline constexpr int kTwipsPerInch = 1440;

int twipsToPixels(int twips, double dpi);
QRect toPixels(const Place& place, double dpi);
QSize toPixels(QSize twips, double dpi);

// Logical DPI of the primary screen. Qt's widget pixels are
// device-independent, so a scaled desktop reports the matching value.
double screenDpi();
void setDpiForTests(double dpi);  // 0 returns to the screen's value

void place(QWidget* control, const Place& place);

}  // namespace wsadnik::platform
