#pragma once

#include <QList>
#include <QString>

namespace wsadnik::platform {

inline const QString kApplicationTitle = QStringLiteral("Wsadnik");

enum class Buttons { Ok, YesNo };
enum class Icon { None, Question };

// Answers, numbered as the desktop numbers them.
inline constexpr int kOk = 1;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;

// The one modal message box of the program. An empty title means the
// application's title.
int ShowMessage(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                const QString& title = {});

struct ShownMessage {
    QString text;
    Buttons buttons;
    Icon icon;
    QString title;
};

// Test seam: a queued answer is returned by the next ShowMessage without
// opening a box. Every message, answered or shown, is logged.
void queueMessageAnswer(int answer);
const QList<ShownMessage>& shownMessages();
void clearMessages();

}  // namespace wsadnik::platform
