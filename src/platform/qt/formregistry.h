#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The windows of the program by name: each exists at most once, opens and
// closes only here, and the program ends by the rules below.
namespace wsadnik::platform {

class Form;

using FormFactory = std::function<Form*()>;
void registerForm(const QString& name, FormFactory factory);

// Opens the window (running its Form_Load) unless it is open already.
Form* showForm(const QString& name);
// Runs Form_Unload and destroys the window later, so that a handler still
// running on it finishes safely. Does nothing for a window that is not open.
void closeForm(const QString& name);

Form* openForm(const QString& name);
// Names of the open windows in the order in which they opened.
QStringList openForms();

// Ends at once: no Form_Unload runs. The program also ends when its last
// window has closed and no handler has opened another by the time control
// returns to the event loop.
void endProgram();
bool programEnded();

// Tests record the end instead of quitting the event loop.
void setProgramEndHandler(std::function<void()> handler);
// Destroys every window without unload handlers and forgets the end.
void resetForms();

}  // namespace wsadnik::platform
