#pragma once

namespace wsadnik {

// Makes every window of the program known by its name and sets the
// application's icon. The program then starts by showing MDIForm1.
void registerWindows();
void startProgram();

}  // namespace wsadnik
