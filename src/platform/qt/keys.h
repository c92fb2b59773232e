#pragma once

namespace wsadnik::platform {

// Installs, once for the application, the rule that a key press is a repeat
// only while the key was seen going down and not up since the last change of
// the focused window. A key whose release went to a window that closed in
// between (a message box closed by a quick Enter) is otherwise still held
// down for the platform, and its next press arrives as a repeat, which
// buttons ignore.
void guardKeyRepeats();

}  // namespace wsadnik::platform
