/*
 * Builds the kind menu from the kind table and opens the picker that belongs to the chosen entry.
 * Entries, handlers and the indexes passed to showPicker() are matched by position alone, so a
 * change of order in the table has to be followed in all of them. Loading the form closes
 * Ladowacz, and unloading it shows MDIForm1.
 */
#include "ewmapa.h"

#include "kinds.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace wsadnik {

namespace {

QString fromUtf8(std::string_view text)
{
    // A string_view need not end in a zero, so its size goes along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Ewmapa::Ewmapa() : Form(kName, {4680, 2205})
{
    setWindowTitle(QStringLiteral("Wybór rodzaju punktu"));
    setFixedBorder();

    m_command5 = menuBar()->addMenu(QStringLiteral("Punkty ZUDP"));
    m_command5->setObjectName(QStringLiteral("Command5"));
    // The menu and the action that opens it are separate objects; both carry the name, so a search
    // by name finds either.
    m_command5->menuAction()->setObjectName(QStringLiteral("Command5"));
    // In the kind table's order, Command6 to Command13.
    using Handler = void (Ewmapa::*)();
    static constexpr Handler kHandlers[] = {
        &Ewmapa::Command6_Click,  &Ewmapa::Command7_Click,  &Ewmapa::Command8_Click,
        &Ewmapa::Command9_Click,  &Ewmapa::Command10_Click, &Ewmapa::Command11_Click,
        &Ewmapa::Command12_Click, &Ewmapa::Command13_Click,
    };
    // The loop below takes kHandlers[i] for row i of the kind table, so raising kKindCount without
    // adding a handler stops the build.
    static_assert(std::size(kHandlers) == kKindCount, "a kind command for every kind");
    int number = 6;
    // The object name and the handler advance together: row 0 is Command6 with Command6_Click, row
    // 7 is Command13 with Command13_Click.
    for (std::size_t i = 0; i < pointKinds().size(); ++i, ++number) {
        QAction* command = m_command5->addAction(fromUtf8(pointKinds()[i].caption));
        command->setObjectName(QStringLiteral("Command%1").arg(number));
        connect(command, &QAction::triggered, this, kHandlers[i]);
    }
    m_command14 = menuBar()->addAction(QStringLiteral("Koniec"));
    m_command14->setObjectName(QStringLiteral("Command14"));
    connect(m_command14, &QAction::triggered, this, &Ewmapa::Command14_Click);
}

void Ewmapa::Form_Load() { platform::closeForm(QStringLiteral("Ladowacz")); }

void Ewmapa::Form_Unload() { platform::showForm(QStringLiteral("MDIForm1")); }

// kindIndex must be a row of the kind table. The handlers below pass their command number less 6,
// so Command9 opens the picker of row 3.
void Ewmapa::showPicker(int kindIndex) { platform::showForm(fromUtf8(pointKinds()[kindIndex].picker)); }

void Ewmapa::Command6_Click() { showPicker(0); }
void Ewmapa::Command7_Click() { showPicker(1); }
void Ewmapa::Command8_Click() { showPicker(2); }
void Ewmapa::Command9_Click() { showPicker(3); }
void Ewmapa::Command10_Click() { showPicker(4); }
void Ewmapa::Command11_Click() { showPicker(5); }
void Ewmapa::Command12_Click() { showPicker(6); }
void Ewmapa::Command13_Click() { showPicker(7); }

void Ewmapa::Command14_Click() { platform::closeForm(kName); }

}  // namespace wsadnik
