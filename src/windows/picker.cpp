/*
 * Lets the user walk from drive to folder to file and converts the file that is double-clicked. A
 * change of drive moves the folder list, and a change of folder moves the file list, so the folder
 * list holds the path a conversion uses. One class serves the point kinds: m_kind sets the form's
 * name and is handed to the conversion. A saved result, the close command and unloading all show
 * Ewmapa again.
 */
#include "picker.h"

#include "filecontrols.h"
#include "files.h"
#include "kinds.h"
#include "messagebox.h"
#include "messagesink.h"
#include "module1.h"
#include "run.h"
#include "systemdesktop.h"

#include <QAction>
#include <QMenuBar>

namespace wsadnik {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The run's messages as modal boxes.
class BoxSink final : public MessageSink {
public:
    // The box is modal, so the conversion waits here until the user has closed it.
    void tell(std::string_view text) override { platform::ShowMessage(fromUtf8(text)); }
};

}  // namespace

// Rows stand in the order of controls[] in the constructor, which pairs them by position; a row
// moved here alone would put its name and place on another control.
const Picker::Row Picker::kLayout[3] = {
    {"Drive1", {120, 120, 3015, 315}},
    {"Dir1", {120, 480, 3015, 6165}},
    {"File1", {3240, 240, 4545, 6330}},
};

// The form takes kind.picker as its name, the same text Ewmapa passes to showForm(). m_kind is a
// reference, so the kind must outlive the form.
Picker::Picker(const PointKind& kind)
    : Form(fromUtf8(kind.picker), {7965, 6765}), m_kind(kind)
{
    setWindowTitle(QStringLiteral("Commander"));
    setFixedInPlace();

    QWidget* area = client();
    QPalette colours = area->palette();
    colours.setColor(QPalette::Window, platform::desktopColour());
    area->setPalette(colours);
    // A plain QWidget does not paint its palette's window colour unless told to fill itself.
    area->setAutoFillBackground(true);

    m_drive1 = new platform::DriveList(area);
    m_dir1 = new platform::FolderList(area);
    m_file1 = new platform::FileList(area);
    QWidget* const controls[] = {m_drive1, m_dir1, m_file1};
    for (int i = 0; i < 3; ++i) {
        controls[i]->setObjectName(QString::fromLatin1(kLayout[i].control));
        place(controls[i], kLayout[i].place);
    }
    // Tab goes from drives to files and then to folders, not in the order the controls are
    // created.
    setTabOrder(m_drive1, m_file1);
    setTabOrder(m_file1, m_dir1);

    m_zamknij = menuBar()->addAction(QStringLiteral("Zamknij"));
    m_zamknij->setObjectName(QStringLiteral("Zamknij"));

    connect(m_drive1, &platform::DriveList::Change, this, &Picker::Drive1_Change);
    connect(m_dir1, &platform::FolderList::Change, this, &Picker::Dir1_Change);
    connect(m_file1, &platform::FileList::DblClick, this, &Picker::File1_DblClick);
    connect(m_zamknij, &QAction::triggered, this, &Picker::Zamknij_Click);
}

void Picker::Form_Load()
{
    const std::string folder = platform::ApplicationFolder();
    // Without a load folder the picker starts beside the program instead.
    if (!m_dir1->setPath(QString::fromStdString(platform::joinPath(folder, kLoadFolder))))
        m_dir1->setPath(QString::fromStdString(folder));
    // First in the focus order, and marked at once as after a Tab.
    m_drive1->setFocus(Qt::TabFocusReason);
    platform::closeForm(QStringLiteral("Ewmapa"));
}

// Keeps the file list on the folder list's path; File1_DblClick() relies on the two agreeing.
void Picker::Dir1_Change() { m_file1->setPath(m_dir1->Path()); }

void Picker::Drive1_Change()
{
    const QString drive = m_drive1->Drive();
    // A drive that is not ready ends here, with the folder list still on its earlier path.
    if (!platform::DriveList::isReady(drive)) {
        platform::ShowMessage(QStringLiteral("Uwaga pusty napęd!"));
        return;
    }
    // Any other failure to open the drive is passed over.
    m_dir1->setPath(drive);
}

void Picker::File1_DblClick()
{
    // The folder comes from m_dir1 and only the name from m_file1. toStdString() gives UTF-8, the
    // form joinPath() works in.
    const std::string input =
        platform::joinPath(m_dir1->Path().toStdString(), m_file1->FileName().toStdString());
    BoxSink messages;
    const ConversionResult result = ConvertPointFile(input, m_kind, Module1::CaseSuffix(),
                                                     platform::ApplicationFolder(), messages);
    // Any other outcome leaves the picker open on the same folder, so another file can be tried.
    if (result.outcome == ConversionOutcome::Saved) {
        // name() and not a constant, because each kind's picker has a form name of its own.
        platform::closeForm(name());
        platform::showForm(QStringLiteral("Ewmapa"));
    }
}

void Picker::Zamknij_Click()
{
    platform::closeForm(name());
    platform::closeForm(QStringLiteral("MDIForm1"));
    platform::showForm(QStringLiteral("Ewmapa"));
}

void Picker::Form_Unload()
{
    // Ewmapa's own Form_Unload() shows MDIForm1; here that form is closed before Ewmapa is shown.
    platform::closeForm(QStringLiteral("MDIForm1"));
    platform::showForm(QStringLiteral("Ewmapa"));
}

}  // namespace wsadnik
