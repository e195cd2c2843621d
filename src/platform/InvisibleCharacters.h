#pragma once

#include <QString>

/// How names, identifiers and paths that come from outside data (databases, property lists, bundles,
/// files, tools) are put in front of the user: characters that change how the rest of the text is laid
/// out or that draw nothing are shown as escapes, so "com.bidi.\u{202E}gnp.exe" cannot pass for
/// "com.bidi.exe.png". Only for what is shown or written for people (the window, accessibility texts,
/// notifications, the report, copied details); keys, stored files, sorting and search keep the original.
namespace InvisibleCharacters {

/// `text` with each direction control, other format character (category Cf), control character (Cc)
/// and line or paragraph separator written as "\u{XXXX}" (upper-case hexadecimal, at least four digits).
/// A zero-width joiner or non-joiner stays where it joins two emoji or two letters of a script that
/// shapes by it (Arabic, Indic and others), and the tag characters of an emoji subdivision flag stay
/// after its black flag. Returns `text` itself when nothing needs escaping.
[[nodiscard]] QString escaped(const QString &text);

} // namespace InvisibleCharacters
