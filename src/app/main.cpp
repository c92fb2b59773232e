/*
 * Checks on Unix that a display setting is present, then creates the Qt application, registers the
 * windows, starts the program and returns the event loop's status as the exit code.
 */
#include "forms.h"
#include "program.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a display Qt aborts with a message few users can act on.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("Wsadnik: brak ekranu graficznego. Uruchom program na pulpicie albo przez "
                   "xvfb-run ./wsadnik.\n"
                   "Wsadnik: no graphical display. Start it on a desktop, or run it under a virtual "
                   "display: xvfb-run ./wsadnik\n",
                   stderr);
        return 2;
    }
#endif
    QApplication app(argc, argv);
    wsadnik::registerWindows();
    wsadnik::startProgram();
    const int status = QApplication::exec();
    // Has to come before main returns: app is destroyed there, and Qt widgets must not outlive
    // their QApplication.
    wsadnik::platform::resetForms();
    return status;
}
