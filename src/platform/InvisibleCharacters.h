#pragma once

#include <QString>

/// How names, identifiers and paths that come from outside data (databases, property lists, bundles,
/// files, tools) are put in front of the user: characters that change how the rest of the text is laid
/// out or that draw nothing are shown as escapes, so "com.bidi.\u{202E}gnp.exe" cannot pass for
/// "com.bidi.exe.png". Only for what is shown or written for people (the window, accessibility texts,
/// notifications, the report, copied details); keys, stored files, sorting and search keep the original.
namespace InvisibleCharacters {

/// `text` with each direction control, other format character (category Cf), control character (Cc),
/// line or paragraph separator, and character that draws nothing or passes for a plain space (the Hangul
/// fillers, the braille blank, the other default-ignorable code points, every space but U+0020 and the
/// ideographic space) written as "\u{XXXX}" (upper-case hexadecimal, at least four digits). A
/// zero-width joiner or non-joiner stays where it joins two emoji or two letters of a script that shapes
/// by it (Arabic, Indic and others), a variation selector stays after a character it can vary, and the
/// tag characters of an emoji subdivision flag stay after its black flag. A text that would still draw
/// nothing has its spaces escaped too. Returns `text` itself when nothing needs escaping.
[[nodiscard]] QString escaped(const QString &text);

} // namespace InvisibleCharacters
