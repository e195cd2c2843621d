#pragma once

class QApplication;

/// The look the program has everywhere, whatever the desktop: the program's style with Fusion's light
/// palette, and the body text style (13 pixels) as the application font, which the text styles scale from.
void applyApplicationLook(QApplication &application);
