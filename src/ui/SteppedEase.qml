import QtQuick
import Korvane

// Eases value towards target along a sine curve in steps rather than every frame, for slow
// idle motion (the glow badges' breath). An animation would redraw the window at the
// display's rate for as long as it is shown, which on a software renderer costs most of a
// core; the steps are spaced by what they are measured to cost (MotionBudget), a few to ten
// a second, and a blurred glow that moves that often looks the same.
Timer {
    id: ease
    property real target: 0
    property int duration: 1800
    // The still renderer takes the target at once.
    property bool immediate: Theme.renderMode
    property real value: 0

    property real from: 0
    property double startedAt: 0
    // What one step costs this process, smoothed over the last few.
    property real stepCostMs: 0
    property double cpuAtLastStep: -1

    interval: MotionBudget.stepInterval(stepCostMs)
    repeat: true

    function begin() {
        if (immediate || duration <= 0) {
            stop()
            value = target
            return
        }
        from = value
        startedAt = Date.now()
        cpuAtLastStep = MotionBudget.processCpuMs()
        start()
    }
    onTargetChanged: begin()
    onImmediateChanged: if (immediate) begin()
    onTriggered: {
        const cpu = MotionBudget.processCpuMs()
        if (cpuAtLastStep >= 0) {
            const spent = cpu - cpuAtLastStep
            stepCostMs = stepCostMs > 0 ? 0.7 * stepCostMs + 0.3 * spent : spent
        }
        cpuAtLastStep = cpu
        // Measured from the start, so a late step on a loaded machine catches up.
        const t = Math.min(1, (Date.now() - startedAt) / duration)
        value = from + (target - from) * (1 - Math.cos(Math.PI * t)) / 2
        if (t >= 1)
            stop()
    }
    Component.onCompleted: value = target
}
