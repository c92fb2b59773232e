#include "mdiform1.h"

#include "messagebox.h"

#include <QAction>
#include <QMenuBar>
#include <QPainter>
#ifdef WSADNIK_NO_SVG
#include <QImage>
#else
#include <QSvgRenderer>
#endif
#include <QVBoxLayout>

namespace wsadnik {

namespace {

// The workspace colour with the map drawn over it, as large as fits.
class MapBackground : public QWidget {
public:
    explicit MapBackground(QWidget* parent)
#ifdef WSADNIK_NO_SVG
        : QWidget(parent), m_map(QStringLiteral(":/png/worldmap.png"))
#else
        : QWidget(parent), m_map(QStringLiteral(":/worldmap.svg"))
#endif
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Dark);  // Qt's application-workspace colour
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
#ifdef WSADNIK_NO_SVG
        if (m_map.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF size = m_map.size();
#else
        if (!m_map.isValid())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QSizeF size = m_map.defaultSize();
#endif
        size.scale(rect().size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
#ifdef WSADNIK_NO_SVG
        painter.drawImage(target, m_map);
#else
        m_map.render(&painter, target);
#endif
    }

private:
#ifdef WSADNIK_NO_SVG
    QImage m_map;
#else
    QSvgRenderer m_map;
#endif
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

    const QString captions[] = {QString(), QStringLiteral("Punkty"), QStringLiteral("Koniec")};
    for (int index : {1, 2}) {
        m_command1[index] = menuBar()->addAction(captions[index]);
        m_command1[index]->setObjectName(QStringLiteral("Command1(%1)").arg(index));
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
        if (answer == platform::kYes)
            platform::endProgram();
    }
}

}  // namespace wsadnik
