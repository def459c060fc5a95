#pragma once

#include <QByteArray>

#include <functional>

class QPainter;
class QQuickItem;
class QSGNode;

// The still decorations' pictures (the window's diagonal gradient, the glows): painted once
// into an image that is kept and shared, and shown as a texture. A QQuickPaintedItem paints
// into an image its texture shares, so each of its paintings first copies the whole image,
// and a new window paints every one again; for the full-window gradient and glows that was
// about half of the window's first frame. Here a second window, or a second item with the
// same look, paints nothing.
namespace StillPicture {

// For updatePaintNode: a node showing the picture of item's look over its rectangle. look
// names everything the picture depends on besides the item's size and the screen's pixel
// ratio; paint draws it at the item's size (the painter already scaled to the picture's
// pixels), antialiased when the item is. coarseness is how many device pixels one of the
// picture's may stand for: a look with no sharp detail (a gradient, a wide blur) is painted
// that much smaller and stretched smoothly when drawn, which leaves it the same to the eye
// (within 3 of 255 per channel) at a fraction of the cost. The picture is painted on the
// first ask, then taken from the cache; the node of an earlier call is kept while it shows
// the same picture, else replaced.
[[nodiscard]] QSGNode *node(QQuickItem &item, QSGNode *oldNode, const QByteArray &look,
                            bool opaque, int coarseness,
                            const std::function<void(QPainter &)> &paint);

} // namespace StillPicture
