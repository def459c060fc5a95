import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The thirteen data-view buttons of an open backup, made as siblings inside the wrapping row
// (a FlowLayout). The chosen view stays highlighted; a press loads that view afresh through
// the screen.
Repeater {
    id: buttons

    required property DeviceModel vm
    required property var page

    model: [
        { "view": "messages", "title": "Messages", "symbol": "message" },
        { "view": "calls", "title": "Call & FaceTime log", "symbol": "phone" },
        { "view": "contacts", "title": "Contacts", "symbol": "person.crop.circle" },
        { "view": "notes", "title": "Notes", "symbol": "note.text" },
        { "view": "reminders", "title": "Reminders", "symbol": "checklist" },
        { "view": "journal", "title": "Journal", "symbol": "book.closed" },
        { "view": "calendar", "title": "Calendar", "symbol": "calendar" },
        { "view": "locations", "title": "Location log", "symbol": "mappin.and.ellipse" },
        { "view": "links", "title": "Safari history", "symbol": "link" },
        { "view": "bookmarks", "title": "Safari bookmarks", "symbol": "bookmark" },
        { "view": "voicememos", "title": "Voice Memos", "symbol": "waveform" },
        { "view": "mail", "title": "Mail", "symbol": "envelope" },
        { "view": "whatsapp", "title": "WhatsApp", "symbol": "message.badge.filled.fill" }
    ]

    delegate: GlassButton {
        required property var modelData
        objectName: "dataView:" + modelData.view
        prominent: buttons.page.dataView === modelData.view
        tint: buttons.page.tint
        symbol: modelData.symbol
        text: modelData.title
        enabled: modelData.view === "whatsapp" ? buttons.vm.hasWhatsApp : buttons.page.canReadBackup
        onClicked: buttons.page.loadDataView(modelData.view)
    }
}
