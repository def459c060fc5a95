import QtQuick

// One layer of a SoftShadow (its owner, given as an Item: a file can't name the type of the
// file that uses it): the owner's rounded rectangle widened by step sixths of its radius, in
// the owner's layer colour.
Rectangle {
    required property Item owner
    // 1 for the innermost layer ... owner.layers for the outermost.
    required property int step
    readonly property real spread: owner.radius * step / owner.layers
    x: owner.offsetX - spread + owner.radius * 0.35
    y: owner.offsetY - spread + owner.radius * 0.35
    width: owner.width + 2 * spread - owner.radius * 0.7
    height: owner.height + 2 * spread - owner.radius * 0.7
    radius: owner.cornerRadius + spread
    color: owner.layerColor
    antialiasing: true
}
