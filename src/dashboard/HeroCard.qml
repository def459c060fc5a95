import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The dashboard's hero: what the last Smart Scan found, the scan's steps while it runs, and
// the one round button that starts a scan or leads to cleaning.
Item {
    id: hero
    required property OverviewModel vm
    readonly property bool busy: vm.isScanning || vm.isWiping
    readonly property bool showSteps: vm.isScanning && vm.steps.length > 0
    readonly property bool offersClean: DashboardText.heroOffersClean(vm.safeTotal, vm.pendingUpdateCount)

    implicitHeight: Math.max(message.implicitHeight, actions.implicitHeight) + 56

    // The shadow, gradient and rim never change while the page sits idle: under a hardware
    // renderer they are drawn once into a texture rather than with every frame of the live
    // figures below (the software renderer repaints only what changed).
    Item {
        id: heroBackground
        // As far as the shadow reaches, so the texture holds all of it.
        readonly property real reach: 40
        x: -reach
        y: -reach
        width: hero.width + 2 * reach
        height: hero.height + 2 * reach
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && !Theme.renderMode

        SoftShadow {
            x: parent.reach
            y: parent.reach
            width: hero.width
            height: hero.height
            cornerRadius: 26
            radius: 26
            offsetY: 12
            color: Qt.rgba(0.42, 0.40, 1.0, 0.4)
        }
        HeroGradient {
            x: parent.reach
            y: parent.reach
            width: hero.width
            height: hero.height
            cornerRadius: 26
        }
        Rectangle {
            x: parent.reach
            y: parent.reach
            width: hero.width
            height: hero.height
            radius: 26
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.15)
        }
    }

    Column {
        id: message
        x: 28
        anchors.verticalCenter: parent.verticalCenter
        width: hero.width - 56 - actions.width - 24
        spacing: 8

        Text {
            textFormat: Text.PlainText
            objectName: "heroHeadline"
            width: parent.width
            text: DashboardText.heroHeadline(hero.vm.isWiping, hero.vm.isScanning, hero.vm.hasScanned, hero.vm.safeTotal)
            color: "white"
            font: Theme.font(Appearance.LargeTitle, Font.Black, Appearance.Rounded)
            wrapMode: Text.WordWrap
        }
        // While busy: the steps of a running scan, or else the progress line.
        Column {
            width: parent.width
            topPadding: 6
            spacing: 7
            visible: hero.showSteps
            Repeater {
                model: hero.showSteps ? hero.vm.steps : []
                ScanStepRow {
                    required property var modelData
                    width: parent ? parent.width : 0
                    step: modelData
                }
            }
        }
        Row {
            visible: hero.busy && !hero.showSteps
            spacing: 8
            Text {
                textFormat: Text.PlainText
                objectName: "heroProgress"
                width: Math.min(implicitWidth, message.width - 30)
                text: Appearance.shownText(hero.vm.progress)
                color: Qt.rgba(1, 1, 1, 0.85)
                font: Theme.font(Appearance.Body)
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
            Spinner {
                width: 18
                height: 18
                padding: 0
                running: parent.visible && !Theme.renderMode
                palette.dark: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "heroDetail"
            visible: !hero.busy
            width: parent.width
            text: !hero.vm.hasScanned
                  ? "One tap checks everything: space to reclaim, updates, security, disk, memory and overall health. Nothing is removed until you say so."
                  : hero.vm.reviewTotal > 0
                    ? "Another " + Appearance.formatBytes(hero.vm.reviewTotal) + " is waiting for your decision in the areas below."
                    : "Everything else is either in use or needs your decision."
            color: Qt.rgba(1, 1, 1, 0.85)
            font: Theme.font(Appearance.Body)
            wrapMode: Text.WordWrap
        }
        Row {
            objectName: "lastClean"
            visible: !hero.busy && hero.vm.hasScanned && hero.vm.lastWiped >= 1
            spacing: 6
            Symbol {
                name: "checkmark.circle.fill"
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: "Last clean freed " + Appearance.formatBytes(hero.vm.lastWiped)
                color: "white"
                font: Theme.font(Appearance.Body)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Column {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        // As wide as the widest action: "Scan again" at a large text size is wider than the
        // round button, and the message keeps clear of it.
        width: Math.max(118, scanAgain.visible ? scanAgain.implicitWidth : 0)

        Item {
            visible: hero.busy
            width: 118
            height: 118
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 4
                border.color: Qt.rgba(1, 1, 1, 0.3)
            }
            Spinner {
                anchors.centerIn: parent
                width: 48
                height: 48
                running: hero.busy && !Theme.renderMode
                palette.dark: "white"
            }
        }
        CircularScanButton {
            objectName: "heroButton"
            visible: !hero.busy
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "sparkles"
            title: !hero.vm.hasScanned ? "Scan" : hero.offersClean ? "Clean" : "Rescan"
            onClicked: {
                if (hero.vm.hasScanned && hero.offersClean) {
                    if (!hero.vm.showReview)
                        hero.vm.showReview = true
                } else {
                    hero.vm.startSmartScan()
                }
            }
        }
        GlassButton {
            id: scanAgain
            objectName: "scanAgain"
            visible: !hero.busy && hero.vm.hasScanned && hero.offersClean
            anchors.horizontalCenter: parent.horizontalCenter
            prominent: true
            tint: Qt.rgba(1, 1, 1, 0.25)
            text: "Scan again"
            onClicked: hero.vm.startSmartScan()
        }
    }
}
