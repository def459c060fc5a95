#pragma once

class QQmlEngine;

// Tooltips draw their text as plain text. Every attached tooltip of a window (ToolTip.text,
// ToolTip.show()) is one shared ToolTip of the engine, whose style lays its text out as
// Text.AutoText: a name that looks like markup would be drawn as markup, and an <img src> in
// it fetched. This makes that shared tooltip's text item plain; call it once for each engine,
// before any screen shows a tooltip. It is also made to open only in a window (ToolTipWindows).
// False (with a warning) when the style's tooltip has no text item to make plain.
namespace PlainToolTips {

bool install(QQmlEngine *engine);

} // namespace PlainToolTips
