#include "picker.h"

#include "kinds.h"

namespace wsadnik {

Picker::Picker(const PointKind& kind)
    : Form(QString::fromUtf8(kind.picker.data(), static_cast<qsizetype>(kind.picker.size())), {7965, 6765}),
      m_kind(kind)
{
    setWindowTitle(QStringLiteral("Commander"));
    setFixedInPlace();
}

void Picker::Form_Load() { platform::closeForm(QStringLiteral("Ewmapa")); }

void Picker::Form_Unload()
{
    platform::closeForm(QStringLiteral("MDIForm1"));
    platform::showForm(QStringLiteral("Ewmapa"));
}

}  // namespace wsadnik
