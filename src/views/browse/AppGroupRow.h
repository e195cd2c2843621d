#pragma once

#include "catalog/ServiceCatalog.h"

#include <QCoreApplication>
#include <QRectF>
#include <QString>

#include <optional>

struct AppGroup;
class QIcon;
class QPainter;
class QPalette;

/// One row of an apps list, as values: the app's icon (26 by 26) and name, how many permissions it
/// holds and how many of them need review, a green seal when the user trusts it, and the risk badge of
/// its riskiest permission. Its host decides whether the app is trusted and counts the grants that need
/// review; `AppGroupList` shows rows, tags them for its selection and gives them the app menu.
///
/// Drawing is a pure function of the values (`paint`), laid out by `layout`, so a list draws only the
/// rows in view and a refresh compares values instead of rebuilding widgets.
struct AppGroupRow
{
    Q_DECLARE_TR_FUNCTIONS(AppGroupRow)

public:
    QString key; ///< the app key, the row's identity
    QString name;
    std::optional<QString> path;
    qsizetype permissionCount = 0; ///< granted grants
    RiskBand band = RiskBand::Low; ///< of the highest granted risk rank; low without any
    bool isTrusted = false;
    int reviewCount = 0; ///< granted grants that need review

    [[nodiscard]] static AppGroupRow of(const AppGroup &group, bool isTrusted, int reviewCount);

    /// "<n> permission[s]"; "<k> to review" (shown only from 1 on).
    [[nodiscard]] QString permissionCountText() const;
    [[nodiscard]] QString reviewText() const;
    /// "<n> permission[s], <band> risk[, trusted][, <k> need review]": what assistive technology reads
    /// after the name.
    [[nodiscard]] QString accessibilityValue() const;
    /// The texts drawn, in reading order: name, caption line, badge word.
    [[nodiscard]] QStringList drawnTexts() const;

    /// Where the parts go in a row's rectangle (the row's own 2-point padding included).
    struct Parts
    {
        QRectF icon;
        QRectF name;
        QRectF count;
        QRectF review; ///< empty without anything to review
        QRectF seal;   ///< empty when not trusted
        QRectF badge;
    };
    [[nodiscard]] Parts layout(const QRectF &rect) const;
    /// The name as drawn in `width`: shortened at its end, or in its middle when it is a bundle
    /// identifier or path standing in for a display name.
    [[nodiscard]] QString shownName(qreal width) const;
    /// The height of a row: the icon or the two text lines, whichever is taller, plus the padding.
    [[nodiscard]] static int height();
    /// Draws the row into `rect` with `icon` (the placeholder symbol when none); on the selected row
    /// the texts and the seal take the selection's text colour, as in every list.
    void paint(QPainter &painter, const QRectF &rect, const std::optional<QIcon> &icon,
               const QPalette &palette, bool isSelected = false) const;

    /// The seal's hover help.
    [[nodiscard]] static QString trustedHelp();

    friend bool operator==(const AppGroupRow &, const AppGroupRow &) = default;
};
