import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The password of an encrypted backup. The typed text lives only in the screen's view state
// and is emptied the moment a decryption starts; the model's progress and the reason of a
// failed attempt show below the field.
ColumnLayout {
    id: card

    required property DeviceModel vm
    required property var page

    readonly property bool decrypting: vm.isDecrypting

    // Takes the password, empties the field at once and hands it to the model.
    function decryptBackup() {
        const password = card.page.backupPassword
        if (password.length === 0 || card.vm.isDecrypting)
            return
        card.page.backupPassword = ""
        card.vm.startDecrypt(password)
    }

    spacing: 8

    Row {
        spacing: 6
        Symbol {
            name: "lock.doc.fill"
            color: Theme.systemOrange
            size: Theme.font(Appearance.Callout).pixelSize + 2
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: "This backup is encrypted"
            font: Theme.font(Appearance.Callout, Font.DemiBold)
            color: Theme.textPrimary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        text: Qt.platform.os === "osx" ? "Enter the backup password to unlock its messages, links and photos. The password is used only to decrypt on this Mac and is never saved. Keep the phone connected and unlocked." : "Enter the backup password to unlock its messages, links and photos. The password is used only to decrypt on this computer and is never saved. Keep the phone connected and unlocked."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    // The button wraps under the field when the row runs out of width.
    FlowLayout {
        spacing: 8
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight

        TextField {
            id: passwordField
            objectName: "backupPassword"
            // The flow lays its children out at their implicit size: the field's own would be
            // its placeholder's width. It grows with the text, as far as the card allows.
            implicitWidth: Math.min(Math.round(280 * Theme.fontScale), card.width)
            text: card.page.backupPassword
            onTextChanged: card.page.backupPassword = text
            echoMode: TextInput.Password
            placeholderText: "Backup password"
            placeholderTextColor: Theme.textTertiary
            color: Theme.textPrimary
            font: Theme.font(Appearance.Body)
            selectByMouse: true
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            onAccepted: card.decryptBackup()
            background: Rectangle {
                implicitHeight: 28
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.06)
                border.width: 1
                border.color: passwordField.activeFocus ? Theme.alpha(Theme.accent, 0.8) : Qt.rgba(1, 1, 1, 0.14)
            }
        }
        GlassButton {
            objectName: "decryptBackup"
            prominent: true
            symbol: "lock.open"
            text: card.decrypting ? "Decrypting…" : "Decrypt & read"
            enabled: card.page.backupPassword.length > 0 && !card.decrypting
            onClicked: card.decryptBackup()
        }
        Spinner {
            objectName: "decryptSpinner"
            visible: card.decrypting
            running: visible
            implicitWidth: 18
            implicitHeight: 18
        }
    }
    RowLayout {
        objectName: "decryptError"
        visible: card.page.isSet(card.vm.decryptError)
        spacing: 6
        Layout.fillWidth: true
        Symbol {
            name: "exclamationmark.triangle.fill"
            color: Theme.systemOrange
            size: Theme.font(Appearance.Caption).pixelSize + 1
            Layout.alignment: Qt.AlignTop
        }
        Text {
            text: card.page.isSet(card.vm.decryptError) ? Appearance.shownBody(card.vm.decryptError) : ""
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Caption)
            color: Theme.systemOrange
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    Text {
        objectName: "decryptProgress"
        visible: card.decrypting && card.vm.progress.length > 0
        text: Appearance.shownText(card.vm.progress)
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption2)
        color: Theme.textTertiary
        elide: Text.ElideMiddle
        maximumLineCount: 1
        Layout.fillWidth: true
    }
}
