import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The seven photo-source buttons of an open backup, made as siblings inside the wrapping
// row of data buttons (a FlowLayout): camera roll, hidden, recently deleted, screenshots,
// Messages photos, WhatsApp media (only when the backup has WhatsApp) and a deep scan of
// every app. They keep no state: the owner binds the device model's flags in and starts
// the model's loads from the three signals (an empty path prefix or extension means none).
Repeater {
    id: sources

    property bool isLoadingPhotos: false
    property bool isLoadingMedia: false
    property bool currentEncrypted: false
    // Folder of a decrypted copy, and manifest of a backup decrypted in the app: text, or
    // null / empty when there is none.
    property var decryptedPath: null
    property var nativeManifestDB: null
    property bool hasWhatsApp: false

    // Encrypted, and decrypted neither into a folder nor in the app.
    readonly property bool locked: currentEncrypted && !decryptedPath && !nativeManifestDB

    signal loadPhotos(string domain, string pathPrefix, string ext, bool videos, string title)
    signal loadLibraryPhotos(string filter, string title)
    signal deepScanAllApps()

    model: [
        { "key": "photos", "symbol": "photo.on.rectangle", "prominent": true },
        { "key": "hidden", "title": "View hidden", "symbol": "eye.slash" },
        { "key": "deleted", "title": "View deleted", "symbol": "trash", "tint": "orange" },
        { "key": "screenshots", "title": "Screenshots", "symbol": "camera.viewfinder" },
        { "key": "messages", "title": "Message photos", "symbol": "photo.badge.arrow.down" },
        { "key": "whatsapp", "title": "WhatsApp media", "symbol": "photo.stack" },
        { "key": "deep", "symbol": "sparkle.magnifyingglass", "prominent": true, "tint": "purple" }
    ]

    delegate: GlassButton {
        id: button
        required property var modelData
        readonly property string key: modelData.key
        readonly property color labelTint: modelData.tint === "orange" ? Theme.systemOrange : labelColor

        objectName: "source:" + key
        visible: key !== "whatsapp" || sources.hasWhatsApp
        prominent: modelData.prominent === true
        tint: modelData.tint === "purple" ? Qt.rgba(0.75, 0.35, 0.95, 1) : Theme.accent
        symbol: modelData.symbol
        text: key === "photos" ? (sources.isLoadingPhotos ? "Loading…" : "View photos")
            : key === "deep" ? (sources.isLoadingPhotos || sources.isLoadingMedia ? "Scanning…" : "Deep scan everything")
            : modelData.title
        enabled: {
            if (sources.isLoadingPhotos)
                return false
            if (key === "whatsapp")
                return true
            if (key === "deep" && sources.isLoadingMedia)
                return false
            return !sources.locked
        }
        contentItem: Row {
            spacing: 6
            Symbol {
                name: button.symbol
                size: button.labelFont.pixelSize + 2
                color: button.labelTint
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: button.text
                font: button.labelFont
                color: button.labelTint
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        onClicked: {
            switch (key) {
            case "photos":
                sources.loadPhotos("CameraRollDomain", "media/dcim/", "", true, "photos & videos")
                break
            case "hidden":
                sources.loadLibraryPhotos("ZHIDDEN = 1", "Hidden photos")
                break
            case "deleted":
                sources.loadLibraryPhotos("ZTRASHEDSTATE = 1", "Recently deleted photos")
                break
            case "screenshots":
                sources.loadPhotos("CameraRollDomain", "media/dcim/", "png", false, "screenshots")
                break
            case "messages":
                sources.loadPhotos("MediaDomain", "sms/attachments", "", true, "message photos & videos")
                break
            case "whatsapp":
                sources.loadPhotos("AppDomainGroup-group.net.whatsapp.WhatsApp.shared", "", "", false, "WhatsApp photos")
                break
            case "deep":
                sources.deepScanAllApps()
                break
            }
        }
    }
}
