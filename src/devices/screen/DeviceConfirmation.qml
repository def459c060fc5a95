import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Korvane

// A question before something is destroyed: the title, what will happen, one destructive
// button and Cancel; or, without an action, an alert with its one button. confirmed() is emitted before the dialog closes; closing it any way
// emits closed().
// Built on the template with the style's frame, not on the styled Dialog: that one makes its
// own title label and button box even where they are replaced, and the phone screen holds
// five of these from the moment it opens.
T.Dialog {
    id: dialog

    property string message
    // The destructive button; none when empty (an alert with only its cancel button).
    property string actionLabel
    property string cancelLabel: "Cancel"

    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // A fixed width (the window is never narrower than 980): one that followed the overlay's
    // made the wrapped texts and the dialog's height chase each other.
    width: 440
    closePolicy: Popup.CloseOnEscape

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth,
                            implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 12

    background: Rectangle {
        color: dialog.palette.window
        border.color: dialog.palette.dark
    }
    T.Overlay.modal: Rectangle {
        color: Color.transparent(dialog.palette.shadow, 0.5)
    }
    T.Overlay.modeless: Rectangle {
        color: Color.transparent(dialog.palette.shadow, 0.12)
    }

    palette.window: "#262733"
    palette.windowText: Theme.textPrimary
    palette.text: Theme.textPrimary
    palette.base: "#262733"

    header: Text {
        objectName: "confirmationTitle"
        text: dialog.title
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Headline)
        color: Theme.textPrimary
        wrapMode: Text.Wrap
        padding: 16
        bottomPadding: 0
    }
    contentItem: Text {
        objectName: "confirmationMessage"
        text: dialog.message
        textFormat: Text.PlainText
        color: Theme.textPrimary
        wrapMode: Text.Wrap
        font: Theme.font(Appearance.Body)
    }
    // A row of fixed size: a footer whose height followed its width would feed back into the
    // dialog's own height.
    footer: Item {
        implicitHeight: buttons.implicitHeight + 16
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 16
            spacing: 8
            GlassButton {
                objectName: "confirmCancel"
                visible: dialog.cancelLabel.length > 0
                text: dialog.cancelLabel
                onClicked: dialog.close()
            }
            GlassButton {
                objectName: "confirmAction"
                visible: dialog.actionLabel.length > 0
                text: dialog.actionLabel
                prominent: true
                destructive: true
                onClicked: {
                    dialog.confirmed()
                    dialog.close()
                }
            }
        }
    }
}
