// The Markdown report of AppModel and its export.

#include "AppModel.h"
#include "SavePanel.h"
#include "ShortDate.h"
#include "platform/AtomicFile.h"
#include "platform/InvisibleCharacters.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

/// One cell, read as the text it holds: every character that could start Markdown emphasis, code, a
/// link, strike-through, an entity or HTML (and the bar that would end the cell, and the backslash) is
/// escaped with a backslash, which CommonMark shows as the character itself; line feeds become "<br>",
/// and blanks at both ends go.
QString cell(const QString &value)
{
    static constexpr QStringView escapedCharacters = u"\\`*_[]<>&~|";
    QString text;
    text.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (c == u'\n')
            text.append(u"<br>"_s);
        else if (escapedCharacters.contains(c))
            text.append(u'\\').append(c);
        else
            text.append(c);
    }
    return text.trimmed();
}

QString row(const QStringList &values)
{
    QStringList cells;
    cells.reserve(values.size());
    for (const QString &value : values)
        cells.append(cell(value));
    return u"| "_s + cells.join(u" | "_s) + u" |"_s;
}

QString yesNo(bool value)
{
    return value ? u"Yes"_s : u"No"_s;
}

/// Writes the text as UTF-8 through a temporary file that replaces the target; the error on failure.
std::optional<QString> writeAtomically(const QString &path, const QString &text)
{
    const tl::expected<void, AtomicFile::WriteFailure> written = AtomicFile::replace(path, text.toUtf8());
    if (!written)
        return written.error().message;
    return std::nullopt;
}

} // namespace

QString AppModel::markdownReport() const
{
    const QList<Grant> grants = filteredGrants();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList lines{
        u"# Tessivo Report"_s,
        QString(),
        u"- Generated: "_s + m_result.generatedAt,
        u"- Rows: "_s + QString::number(grants.size()),
        QString(),
        u"| App | Identifier | Permission | Risk | Change | Status | Review Due | Missing | Modified | Note |"_s,
        u"| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"_s,
    };
    for (const Grant &grant : grants) {
        const JournalEntry journalEntry = entry(grant);
        const auto marker = m_changeMarkers.constFind(grant.journalKey());
        lines.append(
            row({InvisibleCharacters::escaped(grant.app.bestDisplayName()),
                 InvisibleCharacters::escaped(grant.app.bestIdentifier()),
                 InvisibleCharacters::escaped(grant.permission), ::displayName(grant.riskBand()),
                 marker == m_changeMarkers.cend() ? QString() : ::displayName(*marker),
                 ::displayName(journalEntry.status), yesNo(journalEntry.isReviewDue(now)),
                 yesNo(isMissingAppOrFile(grant)), shortDate(grant.lastModified), journalEntry.note}));
    }
    if (!m_removedGrants.isEmpty()) {
        lines << QString() << u"## Gone Since Last Scan"_s << QString()
              << u"| App | Identifier | Permission | Last Modified |"_s << u"| --- | --- | --- | --- |"_s;
        for (const GrantSnapshotEntry &removed : std::as_const(m_removedGrants))
            lines.append(
                row({InvisibleCharacters::escaped(removed.appName),
                     InvisibleCharacters::escaped(removed.identifier),
                     InvisibleCharacters::escaped(removed.permission), shortDate(removed.lastModified)}));
    }
    lines.append(QString()); // the final line feed
    return lines.join(u'\n');
}

void AppModel::exportMarkdown(SavePanel &panel)
{
    const SavePanel::Request request{
        u"Export Report"_s,
        u"Save a Markdown report of the permissions Tessivo can see, plus your notes."_s,
        u"Tessivo Report.md"_s,
        true,
        u"md"_s,
    };
    // The report as it is now, whatever changes while the dialog is open.
    const QString text = markdownReport();
    panel.ask(request, [model = QPointer<AppModel>(this), text](const std::optional<QString> &path) {
        if (!path)
            return;
        const std::optional<QString> error = writeAtomically(*path, text);
        if (!model)
            return;
        model->setActionMessage(error ? u"Export failed: "_s + *error : u"Report exported."_s);
    });
}
