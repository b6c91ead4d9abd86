import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// "Contact support": a new mail where a mail program is set up, else the
// support address to copy.
PreFlightTertiaryButtonStyle {
    id: root
    objectName: "contactSupport"
    text: "Contact support"
    onClicked: if (!SupportMail.compose()) fallback.open()

    Popup {
        id: fallback
        objectName: "supportAddressPopup"
        // Takes the keyboard (Escape closes it) and, on closing, hands it back
        // to the button it was opened from instead of the window's start.
        readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: fallback }
        focus: true
        onOpened: if (fallback.focusReturn.opener === root) copyButton.forceActiveFocus()
        y: -height - 8
        x: (root.width - width) / 2
        padding: 12
        background: Rectangle {
            radius: 10
            color: TalvoranexColors.warmSurface
            border.width: 1
            border.color: TalvoranexColors.warmHairline
        }
        contentItem: RowLayout {
            spacing: 10
            TxText {
                objectName: "supportAddress"
                text: "No mail app is set up. Write to " + SupportMail.address()
                font: TalvoranexFonts.preFlightFootnote
                color: TalvoranexColors.warmInkSecondary
            }
            PreFlightSecondaryButtonStyle {
                id: copyButton
                objectName: "copySupportAddress"
                text: "Copy address"
                onClicked: {
                    SupportMail.copyAddress()
                    fallback.close()
                }
            }
        }
    }
}
