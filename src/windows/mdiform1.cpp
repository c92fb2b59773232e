/*
 * Shows the map across the whole client area and handles the two menu commands. The background
 * widget keeps its last rendered picture and renders again only when its size in device pixels
 * changes. Both commands arrive in Command1_Click(), told apart by the index bound to each when
 * the menu is built.
 */
#include "mdiform1.h"

#include "messagebox.h"
#include "picture.h"

#include <QAction>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

namespace wsadnik {

namespace {

// The workspace colour with the map drawn over it, as large as fits.
class MapBackground : public QWidget {
public:
    explicit MapBackground(QWidget* parent) : QWidget(parent), m_map(QStringLiteral(":/worldmap.svg"))
    {
        // The background colour is filled in before paintEvent() runs, so it shows beside the map,
        // and alone when there is no picture.
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Dark);  // Qt's application-workspace colour
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Rendered for the screen's own pixels and drawn one to one, so that
        // the grid's thin lines show alike at every scale of the desktop.
        const qreal scale = devicePixelRatioF();
        // Size in device pixels: a 400 by 300 widget at scale 1.5 gives a box of 600 by 450.
        const QSize box = (QSizeF(size()) * scale).toSize();
        // m_drawnFor starts as an invalid size, which no box equals, so the first paint renders.
        if (box != m_drawnFor) {
            m_drawn = m_map.fitted(box);
            // Without the ratio the painter would take image pixels for logical ones and draw the
            // map 1.5 times too large at scale 1.5.
            m_drawn.setDevicePixelRatio(scale);
            m_drawnFor = box;
        }
        if (m_drawn.isNull())
            return;
        // Centred in device pixels, then divided by the scale, since the painter counts logical
        // ones: a 600 by 300 picture in a 600 by 450 box lies at (0, 75), drawn at (0, 50).
        const QPoint at((box.width() - m_drawn.width()) / 2, (box.height() - m_drawn.height()) / 2);
        QPainter painter(this);
        painter.drawImage(QPointF(at) / scale, m_drawn);
    }

private:
    platform::Picture m_map;
    QImage m_drawn;
    QSize m_drawnFor;
};

}  // namespace

MDIForm1::MDIForm1() : Form(kName, {4380, 3540})
{
    setWindowTitle(QStringLiteral("Wsadnik"));
    setFixedInPlace();
    auto* map = new MapBackground(client());
    map->setObjectName(QStringLiteral("Picture"));
    auto* layout = new QVBoxLayout(client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(map);

    // Element 0 only fills its place, so that captions and m_command1 share the indexes 1 and 2.
    const QString captions[] = {QString(), QStringLiteral("Punkty"), QStringLiteral("Koniec")};
    for (int index : {1, 2}) {
        m_command1[index] = menuBar()->addAction(captions[index]);
        m_command1[index]->setObjectName(QStringLiteral("Command1(%1)").arg(index));
        // triggered does not tell which command fired, so each connection carries its own copy of
        // index.
        connect(m_command1[index], &QAction::triggered, this, [this, index] { Command1_Click(index); });
    }
}

void MDIForm1::Command1_Click(int index)
{
    if (index == 1) {
        platform::showForm(QStringLiteral("Ladowacz"));
    } else if (index == 2) {
        const int answer = platform::ShowMessage(QStringLiteral("Czy chcesz zakończyć pracę programu?"),
                                                 platform::Buttons::YesNo, platform::Icon::Question,
                                                 QStringLiteral("Koniec pracy"));
        // Any answer but kYes leaves the program running.
        if (answer == platform::kYes)
            platform::endProgram();
    }
}

}  // namespace wsadnik
