#include "picture.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace wsadnik::platform {

class Picture::Source {
public:
    std::vector<QImage> renderings;  // the narrowest first
};

Picture::Picture(const QString& svgFile) : m_source(std::make_unique<Source>())
{
    const QDir folder(svgFile.left(svgFile.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("png"));
    const QString name = QFileInfo(svgFile).completeBaseName();
    for (const QString& png : folder.entryList({name + QStringLiteral(".png"), name + QStringLiteral("-*.png")},
                                               QDir::Files)) {
        if (QImage image(folder.filePath(png)); !image.isNull())
            m_source->renderings.push_back(image);
    }
    std::sort(m_source->renderings.begin(), m_source->renderings.end(),
              [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
}

Picture::~Picture() = default;

bool Picture::isNull() const { return m_source->renderings.empty(); }

QImage Picture::fitted(QSize box) const
{
    if (isNull() || box.isEmpty())
        return {};
    const auto& renderings = m_source->renderings;
    const QSize size = renderings.back().size().scaled(box, Qt::KeepAspectRatio);
    const auto large = std::find_if(renderings.begin(), renderings.end(), [size](const QImage& image) {
        return image.width() >= size.width() && image.height() >= size.height();
    });
    const QImage& from = large != renderings.end() ? *large : renderings.back();
    if (from.size() == size)
        return from;
    // Smooth scaling down averages every pixel of the rendering: a line of
    // two pixels in it still shades its share of each pixel, where sampling
    // (a painter's scaled drawing) passes over it.
    return from.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace wsadnik::platform
