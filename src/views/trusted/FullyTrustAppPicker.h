#pragma once

#include "views/components/Refreshable.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <optional>

class AppIcon;
class AppModel;
class ElidedLabel;
struct FullyTrustCandidate;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

/// One app of the fully-trust picker: its icon, its name and a green plus, the whole row one button whose
/// accessibility label is the name. Space and Return press it.
class FullyTrustCandidateRow final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FullyTrustCandidateRow(const FullyTrustCandidate &candidate, QWidget *parent = nullptr);

    [[nodiscard]] const QString &key() const { return m_key; }
    /// Shows the candidate's current name and icon.
    void setCandidate(const FullyTrustCandidate &candidate);
    [[nodiscard]] AppIcon *icon() const { return m_icon; }
    [[nodiscard]] QString name() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_key;
    AppIcon *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
};

/// The content of the "Add an app…" popover: a search field over the apps that can still be made fully
/// trusted (`AppModel::fullyTrustableApps()`), narrowed by name. A click on an app makes it fully trusted;
/// the picker stays as it is, and the app leaves the list with the model's next refresh. Tab goes from the
/// search down the rows; Return in the search adds the app when exactly one is listed and empties the
/// search, Space or Return on a row adds its app, and the focus goes back to the search when the row
/// leaves.
///
/// 320 by 360. The search text is the picker's own, empty when it is made; the host makes a new picker for
/// each opening. Rows are kept by app key across refreshes. Main thread only.
class FullyTrustAppPicker final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    static constexpr QSize fixedSize{320, 360};

    explicit FullyTrustAppPicker(AppModel &model, QWidget *parent = nullptr);

    /// Lists the candidates of the model that match the search.
    void refresh() override;

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    /// The text shown when no app is listed, or null while apps are.
    [[nodiscard]] QLabel *emptyText() const;
    /// The rows listed, top to bottom.
    [[nodiscard]] QList<FullyTrustCandidateRow *> rows() const;
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

private:
    void onSearchEdited(const QString &text);
    void onSearchReturn();

    AppModel &m_model;
    QString m_searchText;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QHash<QString, FullyTrustCandidateRow *> m_rows;
};
