#include "views/frame/IssueBar.h"

#include "model/AppModel.h"
#include "views/components/Buttons.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int symbolSize = 12;
constexpr qreal accessBackgroundOpacity = 0.16;

const auto unreadableDatabaseMessage = u"Authorization denied while reading TCC.db."_s;
const QStringList accessPhrases = {u"full disk access"_s, u"authorization denied"_s};

} // namespace

QString IssueSummary::id() const
{
    return message + u'|' + recoverySuggestion.value_or(QString());
}

std::optional<QString> IssueSummary::suggestionText() const
{
    if (!recoverySuggestion)
        return std::nullopt;
    // The scanner's own advice names the command-line scanner; in the app the step is this one.
    if (message == unreadableDatabaseMessage)
        return QCoreApplication::translate("IssueBar",
                                           "Grant Full Disk Access to Tessivo, then quit and reopen it.");
    return recoverySuggestion;
}

IssueBar::IssueBar(AppModel &model, Content content, QWidget *parent)
    : QFrame(parent), m_model(model), m_content(content)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(tr("Scan issues"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(12, 8, 12, 8);
    m_stack->setSpacing(6);
    refresh();
}

bool IssueBar::isNeeded(const AppModel &model, Content content)
{
    if (model.journalError() || model.snapshotError())
        return true;
    return content == Content::everything && !model.appWideIssues().isEmpty();
}

bool IssueBar::hasAccessIssue(const QList<ScanIssue> &issues)
{
    return std::any_of(issues.cbegin(), issues.cend(), [](const ScanIssue &issue) {
        return std::any_of(accessPhrases.cbegin(), accessPhrases.cend(), [&issue](const QString &phrase) {
            return issue.message.contains(phrase, Qt::CaseInsensitive);
        });
    });
}

QList<IssueSummary> IssueBar::issueSummaries(const QList<ScanIssue> &issues)
{
    QList<IssueSummary> summaries;
    QHash<QString, QList<qsizetype>> byMessage; // message to the summaries that carry it
    for (const ScanIssue &issue : issues) {
        QList<qsizetype> &candidates = byMessage[issue.message];
        const auto found = std::find_if(candidates.cbegin(), candidates.cend(), [&](qsizetype index) {
            return summaries.at(index).recoverySuggestion == issue.recoverySuggestion;
        });
        if (found != candidates.cend()) {
            summaries[*found].sources.append(issue.sourceDatabase);
            continue;
        }
        candidates.append(summaries.size());
        summaries.append(IssueSummary{issue.message, issue.recoverySuggestion, {issue.sourceDatabase}});
    }
    for (IssueSummary &summary : summaries)
        std::sort(summary.sources.begin(), summary.sources.end());
    // By message alone; summaries that differ only in their suggestion keep the order they were found in.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const IssueSummary &a, const IssueSummary &b) { return a.message < b.message; });
    return summaries;
}

QColor IssueBar::backgroundColor() const
{
    if (m_shown && m_shown->accessIssue)
        return Style::withOpacity(Style::color(StyleColor::Orange, palette()), accessBackgroundOpacity);
    return Style::color(StyleColor::ControlBackground, palette());
}

void IssueBar::refresh()
{
    const Rows rows = rowsFor();
    if (m_shown == rows)
        return;
    rebuild(rows);
    m_shown = rows;
    update();
}

IssueBar::Rows IssueBar::rowsFor() const
{
    Rows rows;
    if (m_content == Content::everything) {
        const QList<ScanIssue> issues = m_model.appWideIssues();
        rows.accessIssue = hasAccessIssue(issues);
        rows.summaries = issueSummaries(issues);
    }
    rows.journalError = m_model.journalError();
    rows.snapshotError = m_model.snapshotError();
    return rows;
}

void IssueBar::rebuild(const Rows &rows)
{
    while (QLayoutItem *item = m_stack->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Later: a click on the old rows' button may be what led here.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_fullDiskAccessButton = nullptr;
    m_lines.clear();

    if (rows.accessIssue) {
        auto *accessRow = new QWidget(this);
        auto *row = new QHBoxLayout(accessRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        // The text takes the room up to the button, at least 8 points short of it, and wraps only when
        // the window is too narrow for it.
        row->addWidget(
            addLine(u"lock.trianglebadge.exclamationmark"_s,
                    tr("Some data needs Full Disk Access. Location and system-level permissions may be "
                       "missing."),
                    QFont::Medium),
            1);
        row->addSpacing(8);
        m_fullDiskAccessButton = makeSmallButton(tr("Open Full Disk Access"), accessRow);
        row->addWidget(m_fullDiskAccessButton);
        connect(m_fullDiskAccessButton, &QPushButton::clicked, this,
                [this] { m_model.openFullDiskAccessSettings(); });
        m_stack->addWidget(accessRow);
    }
    for (const IssueSummary &summary : rows.summaries) {
        QWidget *line = addLine(u"exclamationmark.triangle"_s, summary.message, QFont::Normal);
        quickHoverHelp(line, summary.sources.join(u'\n'), QuickHoverHelpPlacement::Below);
        m_stack->addWidget(line);
        if (const std::optional<QString> suggestion = summary.suggestionText()) {
            QLabel *label = plainLabel(*suggestion, TextStyle::Caption, StyleColor::Secondary, this);
            label->setWordWrap(true);
            m_stack->addWidget(label);
            m_lines.append(*suggestion);
        }
    }
    for (const std::optional<QString> &error : {rows.journalError, rows.snapshotError}) {
        if (error)
            m_stack->addWidget(addLine(u"exclamationmark.triangle"_s, *error, QFont::Normal));
    }
}

QWidget *IssueBar::addLine(const QString &symbol, const QString &text, QFont::Weight weight)
{
    auto *line = new QWidget(this);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto *icon = new SymbolView(symbol, Style::color(StyleColor::Primary), symbolSize, line);
    row->addWidget(icon, 0, Qt::AlignTop);
    QLabel *label = plainLabel(text, TextStyle::Caption, weight, StyleColor::Primary, line);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    m_lines.append(text);
    return line;
}

void IssueBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
    QFrame::paintEvent(event);
}
