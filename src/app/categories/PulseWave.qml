import QtQml

// The heartbeat line behind a category header: an open polyline through fixed points given
// as fractions of the drawing's width and height.
QtObject {
    readonly property var vertices: [
        [0.0, 0.52], [0.16, 0.52], [0.22, 0.5], [0.3, 0.54], [0.36, 0.52], [0.42, 0.2],
        [0.47, 0.86], [0.52, 0.34], [0.58, 0.52], [0.68, 0.51], [0.74, 0.44], [0.8, 0.56],
        [0.88, 0.52], [1.0, 0.52]
    ]
    // The trough and the peak of the beat.
    readonly property var dots: [[0.47, 0.86], [0.42, 0.2]]

    // The line's points inside a rectangle, in drawing order; the line is not closed.
    function path(x, y, width, height) {
        return vertices.map(v => Qt.point(x + v[0] * width, y + v[1] * height))
    }
}
