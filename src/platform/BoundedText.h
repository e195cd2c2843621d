#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

/// The length to which texts from outside data (database columns, property lists, tool output) are cut
/// where they are read, so that a planted megabyte-long client, identifier or name costs nothing in the
/// merge, the keys, the lists, the views and the report.
///
/// The bound lies far above any real value: bundle identifiers have at most 255 characters and paths at
/// most 1024 bytes on macOS (4096 here). A longer text keeps its start and ends with "…" and the SHA-256
/// of the whole text, so two different long texts stay two and equal ones stay equal: they never merge
/// into one grant or one journal key. A cut text is no real identifier any more, so no tool is ever given
/// one (it fails the plausibility test of bundle identifiers) and no file is found at a cut path.
namespace BoundedText {

/// UTF-16 units.
inline constexpr qsizetype maximumLength = 4096;

/// `text` itself when it has at most `maximumLength` UTF-16 units; else its first units, "…" and the
/// 64 hexadecimal digits of the SHA-256 of its UTF-8, `maximumLength` units in all. Never splits a
/// surrogate pair.
[[nodiscard]] QString bounded(const QString &text);
/// `bounded` of a text that may be absent.
[[nodiscard]] std::optional<QString> bounded(const std::optional<QString> &text);

/// `bounded` for UTF-8 bytes as a reader takes them from a database: `utf8` itself when it cannot be
/// longer than the bound, else the UTF-8 of `bounded` of its text.
[[nodiscard]] QByteArray boundedUtf8(QByteArrayView utf8);

/// The units of a text that messages quote whole; `elided` shortens longer ones.
inline constexpr qsizetype quotedLength = 100;

/// `text` as a message quotes it (a client, a path, a service): itself where it has at most `length`
/// UTF-16 units, else its start and its end around "…", at most `length` units in all, so that a long
/// identifier neither fills the message nor loses the end that tells it apart. Never splits a surrogate
/// pair.
[[nodiscard]] QString elided(const QString &text, qsizetype length = quotedLength);

} // namespace BoundedText
