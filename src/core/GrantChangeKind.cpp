/*
 * Maps each GrantChangeKind to its stored raw text and to its translated label, and maps raw text
 * back to a kind. The reverse lookup compares against rawValue itself, so the two directions
 * cannot disagree.
 */
#include "GrantChangeKind.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

QString rawValue(GrantChangeKind kind)
{
    switch (kind) {
    case GrantChangeKind::New:
        return u"new"_s;
    case GrantChangeKind::Changed:
        return u"changed"_s;
    case GrantChangeKind::AppRemoved:
        return u"appRemoved"_s;
    case GrantChangeKind::Disabled:
        return u"disabled"_s;
    }
    // Reached only when kind holds a value outside the four enumerators. With no default branch,
    // an enumerator missing from the switch draws a compiler warning.
    Q_UNREACHABLE();
    return {};
}

QString displayName(GrantChangeKind kind)
{
    switch (kind) {
    case GrantChangeKind::New:
        return QCoreApplication::translate("GrantChangeKind", "New");
    case GrantChangeKind::Changed:
        return QCoreApplication::translate("GrantChangeKind", "Changed");
    case GrantChangeKind::AppRemoved:
        return QCoreApplication::translate("GrantChangeKind", "App removed");
    case GrantChangeKind::Disabled:
        return QCoreApplication::translate("GrantChangeKind", "Turned off");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<GrantChangeKind> grantChangeKindFromRawValue(const QString &text)
{
    // Tries the four kinds in turn. Matching is exact and case-sensitive, so "AppRemoved" or "new
    // " gives no kind.
    for (GrantChangeKind kind : {GrantChangeKind::New, GrantChangeKind::Changed, GrantChangeKind::AppRemoved,
                                 GrantChangeKind::Disabled}) {
        if (rawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}
