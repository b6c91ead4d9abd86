import QtQuick
import QtQuick.Controls
import Talvoranex.Design
import Talvoranex.Shell

// The updater's own answer to a check the user asked for. Installing an
// update means opening its release page; nothing is downloaded here.
Dialog {
    id: dialog

    required property SoftwareUpdater updater
    property bool updateAvailable: false

    anchors.centerIn: parent
    // A fixed text width: sized by its own wrapped text, the dialog would
    // loop between the text's width and its own.
    contentWidth: 360
    modal: true
    // Takes the keyboard while open: Escape closes it, Return answers it.
    focus: true
    background: Rectangle {
        radius: 14
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmBorder
    }
    title: "Software Update"
    standardButtons: updateAvailable ? (Dialog.Open | Dialog.Cancel) : Dialog.Ok

    Label {
        id: message
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: TalvoranexColors.warmInk
    }

    onAccepted: {
        if (updateAvailable)
            updater.openReleasePage()
    }

    Connections {
        target: dialog.updater
        function onUserCheckFinished(outcome, displayVersion) {
            dialog.updateAvailable = outcome === SoftwareUpdater.UpdateAvailable
            if (outcome === SoftwareUpdater.UpdateAvailable)
                message.text = "Talvoranex " + displayVersion + " is available. Open its release page to install it."
            else if (outcome === SoftwareUpdater.UpToDate)
                message.text = "Talvoranex is up to date."
            else
                message.text = "The update check failed. Try again later."
            dialog.open()
        }
    }
}
