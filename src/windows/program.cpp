#include "program.h"

#include "controls.h"
#include "ewmapa.h"
#include "forms.h"
#include "kinds.h"
#include "ladowacz.h"
#include "mdiform1.h"
#include "picker.h"

#include <QApplication>

namespace wsadnik {

void registerWindows()
{
    // Handovers leave moments with no window open; the window rules decide
    // when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Wsadnik"));
    QApplication::setWindowIcon(platform::svgIcon(QStringLiteral(":/wsadnik.svg")));
    // The window tables were laid out for an 8-point font.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    platform::registerForm(MDIForm1::kName, [] { return new MDIForm1; });
    platform::registerForm(Ladowacz::kName, [] { return new Ladowacz; });
    platform::registerForm(Ewmapa::kName, [] { return new Ewmapa; });
    for (const PointKind& kind : pointKinds()) {
        platform::registerForm(QString::fromUtf8(kind.picker.data(), static_cast<qsizetype>(kind.picker.size())),
                               [&kind] { return new Picker(kind); });
    }
}

void startProgram() { platform::showForm(MDIForm1::kName); }

}  // namespace wsadnik
