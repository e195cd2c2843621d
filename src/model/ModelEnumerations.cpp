#include "ModelEnumerations.h"

#include <QHash>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

template<typename Enum, size_t N>
using RawValues = std::array<std::pair<Enum, QStringView>, N>;

constexpr RawValues<GrantFilter, 8> grantFilters{{
    {GrantFilter::all, u"all"},
    {GrantFilter::changes, u"changes"},
    {GrantFilter::missingApp, u"missingApp"},
    {GrantFilter::needsNote, u"needsNote"},
    {GrantFilter::reviewDue, u"reviewDue"},
    {GrantFilter::reviewLater, u"reviewLater"},
    {GrantFilter::removeSoon, u"removeSoon"},
    {GrantFilter::highRisk, u"highRisk"},
}};

constexpr RawValues<GrantSort, 5> grantSorts{{
    {GrantSort::risk, u"risk"},
    {GrantSort::recent, u"recent"},
    {GrantSort::app, u"app"},
    {GrantSort::permission, u"permission"},
    {GrantSort::change, u"change"},
}};

constexpr RawValues<ExtensionGrouping, 2> extensionGroupings{{
    {ExtensionGrouping::byExtension, u"By Extension"},
    {ExtensionGrouping::byApp, u"By App"},
}};

template<typename Enum, size_t N>
QString rawValueIn(const RawValues<Enum, N> &values, Enum value)
{
    return values[static_cast<size_t>(value)].second.toString();
}

template<typename Enum, size_t N>
std::optional<Enum> fromRawValueIn(const RawValues<Enum, N> &values, const QString &text)
{
    for (const auto &[value, raw] : values) {
        if (raw == text)
            return value;
    }
    return std::nullopt;
}

template<typename Enum, size_t N>
QList<Enum> casesIn(const RawValues<Enum, N> &values)
{
    QList<Enum> cases;
    for (const auto &entry : values)
        cases.append(entry.first);
    return cases;
}

} // namespace

QString rawValue(GrantFilter filter) { return rawValueIn(grantFilters, filter); }
QString rawValue(GrantSort sort) { return rawValueIn(grantSorts, sort); }
QString rawValue(ExtensionGrouping grouping) { return rawValueIn(extensionGroupings, grouping); }

std::optional<GrantFilter> grantFilterFromRawValue(const QString &text)
{
    return fromRawValueIn(grantFilters, text);
}

std::optional<GrantSort> grantSortFromRawValue(const QString &text)
{
    return fromRawValueIn(grantSorts, text);
}

std::optional<ExtensionGrouping> extensionGroupingFromRawValue(const QString &text)
{
    return fromRawValueIn(extensionGroupings, text);
}

const QList<GrantFilter> &allGrantFilters()
{
    static const QList<GrantFilter> cases = casesIn(grantFilters);
    return cases;
}

const QList<GrantSort> &allGrantSorts()
{
    static const QList<GrantSort> cases = casesIn(grantSorts);
    return cases;
}

const QList<ExtensionGrouping> &allExtensionGroupings()
{
    static const QList<ExtensionGrouping> cases = casesIn(extensionGroupings);
    return cases;
}

size_t qHash(GrantFilter filter, size_t seed) noexcept { return qHash(grantFilters[size_t(filter)].second, seed); }
size_t qHash(GrantSort sort, size_t seed) noexcept { return qHash(grantSorts[size_t(sort)].second, seed); }
size_t qHash(ExtensionGrouping grouping, size_t seed) noexcept
{
    return qHash(extensionGroupings[size_t(grouping)].second, seed);
}

QString PendingGrantAction::id() const
{
    return (kind == Kind::resetPermission ? u"reset-"_s : u"trash-"_s) + grant.id();
}
