#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace wsadnik::platform {

// One of our pictures, named by its SVG. Drawn from the SVG where the build
// has Qt SVG (picture_svg.cpp), else from the PNGs rendered from it,
// png/<name>.png and png/<name>-<size>.png beside it (picture_png.cpp).
class Picture {
public:
    explicit Picture(const QString& svgFile);
    ~Picture();

    bool isNull() const;
    // As large as fits in box, proportions kept, at exactly that many pixels:
    // drawn one to one on the screen's pixels, nothing is scaled on the way,
    // and lines thinner than a pixel neither vanish nor thicken.
    QImage fitted(QSize box) const;

private:
    class Source;
    std::unique_ptr<Source> m_source;
};

}  // namespace wsadnik::platform
