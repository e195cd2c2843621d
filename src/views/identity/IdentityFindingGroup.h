#pragma once

#include "core/InstalledApp.h"
#include "views/components/Refreshable.h"
#include "views/components/Style.h"

#include <QSet>
#include <QWidget>

class AppModel;
class IdentityInfoButton;
class QLabel;
class SecurityAppRowList;

/// What a finding card says: its headline, the sentence under it, the explanation behind its info
/// button, its symbol and its colour. Texts are shown as given.
struct IdentityFinding
{
    QString title;
    QString detail;
    QString infoText;
    QString symbol;
    StyleColor tint = StyleColor::Orange;
};

/// A card for one finding of the App Identity page: a header tinted in the finding's colour (symbol,
/// headline with its info button, detail sentence), a divider in that colour, then one `SecurityAppRow`
/// per app with indented dividers between them, on a faint rounded ground with a border in the colour.
/// It spans the width it is given. The host decides which apps it lists (`setApps`). Main thread only.
class IdentityFindingGroup final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    IdentityFindingGroup(AppModel &model, const IdentityFinding &finding, QWidget *parent = nullptr);

    [[nodiscard]] const IdentityFinding &finding() const { return m_finding; }
    /// Lists `apps` in their order; `permissioned` as `SecurityAppRowList::setApps` takes it.
    void setApps(const QList<InstalledApp> &apps, const QSet<QString> &permissioned);
    /// Refreshes the rows.
    void refresh() override;

    [[nodiscard]] QWidget *header() const { return m_header; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] IdentityInfoButton *infoButton() const { return m_info; }
    /// The one-pixel line under the header.
    [[nodiscard]] QWidget *headerDivider() const { return m_headerDivider; }
    [[nodiscard]] SecurityAppRowList *rows() const { return m_rows; }

    // The card's colours, from the finding's tint.
    [[nodiscard]] static QColor groundColor(const QPalette &palette);
    [[nodiscard]] static QColor headerColor(const QColor &tint);
    [[nodiscard]] static QColor borderColor(const QColor &tint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QColor tint() const;

    IdentityFinding m_finding;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    IdentityInfoButton *m_info = nullptr;
    QWidget *m_headerDivider = nullptr;
    SecurityAppRowList *m_rows = nullptr;
};
