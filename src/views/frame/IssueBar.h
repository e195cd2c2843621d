#pragma once

#include "core/Records.h"
#include "views/components/Refreshable.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppModel;
class QPushButton;
class QVBoxLayout;

/// One row of the issue bar: the scan issues that share a message and a recovery suggestion.
struct IssueSummary
{
    QString message;
    std::optional<QString> recoverySuggestion;
    QStringList sources; ///< the issues' source paths, in ascending order; a path found twice is listed twice

    /// The message, "|" and the suggestion (empty when there is none).
    [[nodiscard]] QString id() const;
    /// What the line under the message says: the suggestion, or for an unreadable TCC database the
    /// way to give access; none without a suggestion.
    [[nodiscard]] std::optional<QString> suggestionText() const;

    friend bool operator==(const IssueSummary &, const IssueSummary &) = default;
};

/// The banner at the top of the window that says what went wrong in the last permission scan and in the
/// program's own files.
///
/// In the full workspace it lists the scan's app-wide issues, one row per message and suggestion with the
/// sources in its hover help, a Full Disk Access prompt first when an issue points to missing access, and
/// the journal and baseline errors. On the overview and a focused page it shows only those two errors,
/// which would otherwise go unseen there. The window decides when it shows (`isNeeded`). A refresh rebuilds
/// the rows only when what they say has changed, so an open hover bubble survives; it never writes the
/// model. Main thread only.
class IssueBar final : public QFrame, public Refreshable
{
    Q_OBJECT
public:
    enum class Content {
        everything, ///< the full workspace's bar
        fileErrors, ///< only the journal and baseline errors
    };

    IssueBar(AppModel &model, Content content, QWidget *parent = nullptr);

    void refresh() override;

    [[nodiscard]] Content content() const { return m_content; }
    /// The Full Disk Access prompt's button; null while the prompt is not shown.
    [[nodiscard]] QPushButton *fullDiskAccessButton() const { return m_fullDiskAccessButton; }
    /// The rows' texts, top to bottom, as shown.
    [[nodiscard]] QStringList lines() const { return m_lines; }
    [[nodiscard]] QColor backgroundColor() const;

    /// Whether the window shows a bar of `content` now.
    [[nodiscard]] static bool isNeeded(const AppModel &model, Content content);
    /// Whether an issue's message names missing Full Disk Access or denied authorization, in any case.
    [[nodiscard]] static bool hasAccessIssue(const QList<ScanIssue> &issues);
    /// The issues grouped by message and suggestion, sorted by message.
    [[nodiscard]] static QList<IssueSummary> issueSummaries(const QList<ScanIssue> &issues);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    /// Everything the rows show; they are rebuilt when it changes.
    struct Rows
    {
        bool accessIssue = false;
        QList<IssueSummary> summaries;
        std::optional<QString> journalError;
        std::optional<QString> snapshotError;
        friend bool operator==(const Rows &, const Rows &) = default;
    };
    [[nodiscard]] Rows rowsFor() const;
    void rebuild(const Rows &rows);
    QWidget *addLine(const QString &symbol, const QString &text, QFont::Weight weight);

    AppModel &m_model;
    Content m_content;
    QVBoxLayout *m_stack = nullptr;
    std::optional<Rows> m_shown;
    QPushButton *m_fullDiskAccessButton = nullptr;
    QStringList m_lines;
};
