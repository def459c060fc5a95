#pragma once

#include <QString>
#include <QStringList>

// The app names its icons with symbol names ("trash", "waveform.path.ecg");
// this table turns each into a glyph of the embedded Material Design Icons font.
namespace SymbolMap {

// The font's codepoint for a symbol name, or the neutral fallback glyph for a name the
// table doesn't know.
[[nodiscard]] char32_t codepoint(const QString &name);
// The codepoint as text, ready for a Text item set in the icon font.
[[nodiscard]] QString glyph(const QString &name);
[[nodiscard]] bool contains(const QString &name);
[[nodiscard]] char32_t fallback();
[[nodiscard]] QStringList names();

} // namespace SymbolMap
