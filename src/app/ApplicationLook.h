#pragma once

class AccessibilityDisplay;
class QApplication;

/// The look the program has everywhere, whatever the desktop: the program's style with Fusion's light
/// palette, and the body text style (13 pixels) as the application font, which the text styles scale from.
void applyApplicationLook(QApplication &application);

/// Draws with the contrast and animates by the motion setting that `display` reports, now and after each
/// change it reports; `display` must outlive the following.
void followAccessibilityDisplay(AccessibilityDisplay &display);
