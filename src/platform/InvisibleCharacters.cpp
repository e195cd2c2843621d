#include "InvisibleCharacters.h"

#include <QChar>
#include <QList>

#include <algorithm>

namespace InvisibleCharacters {

namespace {

constexpr char32_t zeroWidthNonJoiner = 0x200C;
constexpr char32_t zeroWidthJoiner = 0x200D;
constexpr char32_t emojiPresentation = 0xFE0F;
constexpr char32_t blackFlag = 0x1F3F4;
constexpr char32_t firstTag = 0xE0020;
constexpr char32_t lastTag = 0xE007E;
constexpr char32_t cancelTag = 0xE007F;
constexpr char32_t ideographicSpace = 0x3000;

bool isPlainAscii(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() < 0x7F;
}

bool isEmojiModifier(char32_t c)
{
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

/// Whether a joiner next to `c` changes what is drawn: emoji sequences, and the scripts that shape
/// letters by joining (Latin, Greek and Cyrillic text has no use for an invisible joiner).
bool isJoinable(char32_t c)
{
    if (QChar::category(c) == QChar::Symbol_Other || isEmojiModifier(c) || c == emojiPresentation)
        return true;
    switch (QChar::category(c)) {
    case QChar::Letter_Other:
    case QChar::Letter_Modifier:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Titlecase:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        break;
    default:
        return false;
    }
    switch (QChar::script(c)) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Common:
    case QChar::Script_Unknown:
        return false;
    default:
        return true;
    }
}

bool isHidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

/// Characters that draw nothing, or only blank space, and are not ordinary spacing: the default-ignorable
/// code points outside the format characters (the Hangul fillers, the combining grapheme joiner, the
/// inherent Khmer vowels, the unassigned ranges reserved as ignorable), the braille blank, and every space
/// but the plain one and the ideographic one, which pass for a plain space or for nothing.
bool isBlank(char32_t c)
{
    switch (c) {
    case 0x034F: // combining grapheme joiner
    case 0x115F: // Hangul choseong filler
    case 0x1160: // Hangul jungseong filler
    case 0x17B4: // Khmer vowel inherent aq
    case 0x17B5: // Khmer vowel inherent aa
    case 0x2065:
    case 0x2800: // braille pattern blank
    case 0x3164: // Hangul filler
    case 0xFFA0: // halfwidth Hangul filler
        return true;
    default:
        break;
    }
    if ((c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0xE0000 && c <= 0xE0FFF && !(c >= 0xE0100 && c <= 0xE01EF)))
        return true;
    return QChar::category(c) == QChar::Separator_Space && c != u' ' && c != ideographicSpace;
}

/// Variation selectors (and Mongolian free variation selectors) choose the form of the character before
/// them; without one they draw nothing.
bool isVariationSelector(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x180B && c <= 0x180D) ||
           c == 0x180F;
}

/// Whether the character draws something of its own.
bool draws(char32_t c)
{
    return !isHidden(c) && !isBlank(c) && !isVariationSelector(c) && c != u' ' && c != ideographicSpace;
}

QString escape(char32_t c)
{
    return u"\\u{" + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'}';
}

/// The length of the tag run that makes an emoji subdivision flag when it follows a black flag at
/// `flag`: tags ending in the cancel tag; 0 when there is none.
qsizetype flagTagLength(const QList<uint> &points, qsizetype flag)
{
    qsizetype end = flag + 1;
    while (end < points.size() && points[end] >= firstTag && points[end] <= lastTag)
        ++end;
    if (end == flag + 1 || end >= points.size() || points[end] != cancelTag)
        return 0;
    return end - flag;
}

} // namespace

QString escaped(const QString &text)
{
    if (std::all_of(text.cbegin(), text.cend(), isPlainAscii) &&
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c != u' '; }))
        return text;

    const QList<uint> points = text.toUcs4();
    // A text that would draw nothing at all shows its spaces as escapes too, so it never passes for empty.
    const bool escapeSpaces = std::none_of(points.cbegin(), points.cend(), [](uint c) { return draws(c); });
    QString shown;
    shown.reserve(text.size() + 16);
    bool changed = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (c == blackFlag) {
            const qsizetype tags = flagTagLength(points, i);
            for (qsizetype k = i; k <= i + tags; ++k)
                shown.append(QStringView(QChar::fromUcs4(points[k])));
            i += tags;
            continue;
        }
        const bool keptJoiner = (c == zeroWidthJoiner || c == zeroWidthNonJoiner) && i > 0 &&
                                i + 1 < points.size() && isJoinable(points[i - 1]) &&
                                isJoinable(points[i + 1]);
        const bool keptSelector = isVariationSelector(c) && i > 0 && draws(points[i - 1]);
        const bool isSpace = c == u' ' || c == ideographicSpace;
        if ((isHidden(c) && !keptJoiner) || isBlank(c) || (isVariationSelector(c) && !keptSelector) ||
            (isSpace && escapeSpaces)) {
            shown.append(escape(c));
            changed = true;
        } else {
            shown.append(QStringView(QChar::fromUcs4(c)));
        }
    }
    return changed ? shown : text;
}

} // namespace InvisibleCharacters
