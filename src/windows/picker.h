#pragma once

#include "forms.h"

namespace wsadnik {

struct PointKind;

// The file picker of one point kind. For now a stand-in of the right caption
// and size that keeps the window flow whole.
class Picker : public platform::Form {
    Q_OBJECT

public:
    explicit Picker(const PointKind& kind);

    const PointKind& kind() const { return m_kind; }

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    const PointKind& m_kind;
};

}  // namespace wsadnik
