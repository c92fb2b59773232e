#pragma once

#include "forms.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace wsadnik {

namespace platform {
class SortedListBox;
}

// The case data dialog: takes the case number and the precinct and insists
// on both before the kind chooser opens.
class Ladowacz : public platform::Form {
    Q_OBJECT

public:
    static inline const QString kName = QStringLiteral("Ladowacz");

    struct Row {
        const char* control;
        platform::Place place;
    };
    static const Row kLayout[6];

    Ladowacz();

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    QLabel* m_label1[2];
    platform::SortedListBox* m_list1;
    QLineEdit* m_kerg1[1];
    QPushButton* m_command1;
    QPushButton* m_command2;
};

}  // namespace wsadnik
