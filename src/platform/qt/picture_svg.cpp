/*
 * Draws a picture straight from its SVG at the size asked for, with a renderer that is loaded once
 * and kept.
 */
#include "picture.h"

#include <QPainter>
#include <QSvgRenderer>

namespace wsadnik::platform {

class Picture::Source {
public:
    explicit Source(const QString& file) : renderer(file) {}

    QSvgRenderer renderer;
};

Picture::Picture(const QString& svgFile) : m_source(std::make_unique<Source>(svgFile)) {}

Picture::~Picture() = default;

bool Picture::isNull() const { return !m_source->renderer.isValid(); }

QImage Picture::fitted(QSize box) const
{
    if (isNull() || box.isEmpty())
        return {};
    // A default size of 200 by 100 in a box of 50 by 50 gives 50 by 25.
    QImage image(m_source->renderer.defaultSize().scaled(box, Qt::KeepAspectRatio),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_source->renderer.render(&painter);
    return image;
}

}  // namespace wsadnik::platform
