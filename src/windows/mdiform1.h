#pragma once

#include "forms.h"

class QAction;

namespace wsadnik {

// The main window: the world map, "Punkty" to the case data, "Koniec" to end.
class MDIForm1 : public platform::Form {
    Q_OBJECT

public:
    static inline const QString kName = QStringLiteral("MDIForm1");

    MDIForm1();

    void Command1_Click(int index);

private:
    QAction* m_command1[3] = {};  // elements 1 and 2
};

}  // namespace wsadnik
