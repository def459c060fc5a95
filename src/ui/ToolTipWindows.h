#pragma once

class QObject;

// A tooltip opens only in a window. Every attached tooltip of an engine (ToolTip.visible,
// ToolTip.show()) is one shared ToolTip, handed the item it is for as its parent; an item with
// no window (a page on its way out, a row not yet placed) gives it nowhere to open, and Qt then
// warns and leaves it half open. While its item has no window the shared tooltip waits out a
// delay of a moment at least, and a wait that ends with no window closes it instead; an item
// that leaves its window takes its tooltip's wait with it.
namespace ToolTipWindows {

// Guards the engine's shared tooltip (ToolTip.toolTip) as above, for as long as it lives.
void guard(QObject *sharedToolTip);

} // namespace ToolTipWindows
