import QtQuick
import QtQuick.Shapes

// A rounded rectangle as a path of a Shape, filled by whatever gradient the caller gives.
// Several of these over one rectangle make layered fills that stay inside its corners.
ShapePath {
    property real left: 0
    property real top: 0
    property real w: 0
    property real h: 0
    property real radius: 0
    readonly property real r: Math.max(0, Math.min(radius, w / 2, h / 2))

    strokeWidth: -1
    strokeColor: "transparent"
    startX: left + r
    startY: top

    PathLine {
        x: left + w - r
        y: top
    }
    PathArc {
        x: left + w
        y: top + r
        radiusX: r
        radiusY: r
    }
    PathLine {
        x: left + w
        y: top + h - r
    }
    PathArc {
        x: left + w - r
        y: top + h
        radiusX: r
        radiusY: r
    }
    PathLine {
        x: left + r
        y: top + h
    }
    PathArc {
        x: left
        y: top + h - r
        radiusX: r
        radiusY: r
    }
    PathLine {
        x: left
        y: top + r
    }
    PathArc {
        x: left + r
        y: top
        radiusX: r
        radiusY: r
    }
}
