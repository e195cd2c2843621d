#pragma once

#include <QStringList>

/// A widget that paints texts itself, rather than through child labels or buttons, names the texts it
/// shows, in reading order, so that `VisibleTexts` (the screenshot tool's text list, widget tests) can
/// read them. What is drawn: shortened texts as shortened, upper-case captions in upper case.
class DrawnTexts
{
public:
    virtual ~DrawnTexts() = default;
    [[nodiscard]] virtual QStringList drawnTexts() const = 0;

protected:
    DrawnTexts() = default;
    DrawnTexts(const DrawnTexts &) = default;
    DrawnTexts &operator=(const DrawnTexts &) = default;
};
