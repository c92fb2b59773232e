/*
 * Asks for a precinct and a case number and opens the form "Ewmapa" only when both are given and
 * the number fits a batch field. Loading fills the list from the precinct register; cancelling
 * closes this form and shows "MDIForm1" again. The entries are not handed to the next form
 * directly: unloading joins them into the case suffix kept by Module1.
 */
#include "ladowacz.h"

#include "controls.h"
#include "messagebox.h"
#include "module1.h"
#include "precincts.h"
#include "batchfield.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace wsadnik {

using platform::Place;

// Rows pair by index with the controls array in the constructor, so both must keep the same order.
// Places are left, top, width, height: the list ends at 1320 + 3135 = 4455, leaving 120 of the
// form's 4575.
const Ladowacz::Row Ladowacz::kLayout[6] = {
    {"Label1(1)", {120, 120, 615, 255}},
    {"List1", {1320, 120, 3135, 1425}},
    {"Label1(0)", {120, 1680, 1095, 255}},
    {"kerg1(0)", {1320, 1680, 3135, 285}},
    {"Command1", {1320, 2040, 3135, 375}},
    {"Command2", {1320, 2520, 3135, 375}},
};

Ladowacz::Ladowacz() : Form(kName, {4575, 3015})
{
    setWindowTitle(QStringLiteral("Dane uzupełniające do konwersji"));
    // Fixed single border without control box: the frame offers no buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedBorder();
    refuseFrameClose();

    QWidget* area = client();
    m_label1[1] = new QLabel(QStringLiteral("Obręb"), area);
    m_list1 = new platform::SortedListBox(area);
    m_label1[0] = new QLabel(QStringLiteral("Numer sprawy"), area);
    m_kerg1[0] = new QLineEdit(area);
    m_command1 = new platform::CommandButton(QStringLiteral("Dalej"), area);
    m_command2 = new platform::CommandButton(QStringLiteral("Anuluj"), area);

    QWidget* const controls[] = {m_label1[1], m_list1, m_label1[0], m_kerg1[0], m_command1, m_command2};
    for (int i = 0; i < 6; ++i) {
        controls[i]->setObjectName(QString::fromLatin1(kLayout[i].control));
        place(controls[i], kLayout[i].place);
    }
    // The table's labels were measured for a smaller font; a label runs on
    // into the free space before the fields rather than lose letters.
    for (QLabel* label : m_label1) {
        const int room = m_list1->x() - label->x();
        // Never narrower than the table says and never past the list's left edge. In table units
        // the room is 1320 - 120 = 1200, above both label widths, 615 and 1095, so the bounds stay
        // in order.
        label->resize(qBound(label->width(), label->sizeHint().width(), room), label->height());
    }
    setTabOrder(m_list1, m_kerg1[0]);
    setTabOrder(m_kerg1[0], m_command1);
    setTabOrder(m_command1, m_command2);

    connect(m_command1, &QPushButton::clicked, this, &Ladowacz::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Ladowacz::Command2_Click);
}

void Ladowacz::Form_Load()
{
    platform::closeForm(QStringLiteral("MDIForm1"));
    // The length is passed along because a string_view need not end in a zero byte.
    for (std::string_view name : precinctRegister())
        m_list1->AddItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // The focus shows on the first entry; nothing is selected yet.
    m_list1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    m_list1->setFocus(Qt::TabFocusReason);
}

void Ladowacz::Command1_Click()
{
    const QString kerg = m_kerg1[0]->text();
    const QString precinct = m_list1->Text();
    // An empty number is handled first, so with both fields empty one general message appears and
    // the focus goes to the number.
    if (kerg.isEmpty()) {
        platform::ShowMessage(precinct.isEmpty() ? QStringLiteral("Proszę wypełnić pola obowiązkowe")
                                                 : QStringLiteral("Proszę wypełnić pole KERG"));
        m_kerg1[0]->setFocus();
    } else if (precinct.isEmpty()) {
        platform::ShowMessage(QStringLiteral("Proszę wypełnić pole -obręb-"));
        m_list1->setFocus();
    } else if (!fitsBatchField(kerg.toStdString())) {
        // The batch format has no quoting: a ";" or line break would shift or
        // inject columns in every record line.
        platform::ShowMessage(QStringLiteral("Numer sprawy zawiera niedozwolony znak"));
        m_kerg1[0]->setFocus();
    } else {
        platform::showForm(QStringLiteral("Ewmapa"));
    }
}

void Ladowacz::Command2_Click()
{
    platform::closeForm(kName);
    platform::showForm(QStringLiteral("MDIForm1"));
}

void Ladowacz::Form_Unload()
{
    // Number 12 and precinct Abc give ";12;Abc;". The separators stay even when a field is empty.
    Module1::setCaseSuffix(";" + m_kerg1[0]->text().toStdString() + ";" +
                           m_list1->Text().toStdString() + ";");
}

}  // namespace wsadnik
