#pragma once

#include "forms.h"

class QAction;
class QMenu;

namespace wsadnik {

// The kind chooser: one command per point kind, each opening its picker.
class Ewmapa : public platform::Form {
    Q_OBJECT

public:
    static inline const QString kName = QStringLiteral("Ewmapa");

    Ewmapa();

    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void Command14_Click();

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    void showPicker(int kindIndex);

    QMenu* m_command5;
    QAction* m_command14;
};

}  // namespace wsadnik
