import QtQuick
import QtQuick.Controls

// The updater's own answer to a check the user asked for. Installing an
// update means opening its release page; nothing is downloaded here.
Dialog {
    id: dialog

    required property QtObject updater
    property bool updateAvailable: false

    anchors.centerIn: parent
    // A fixed text width: sized by its own wrapped text, the dialog would
    // loop between the text's width and its own.
    contentWidth: 360
    modal: true
    title: "Software Update"
    standardButtons: updateAvailable ? (Dialog.Open | Dialog.Cancel) : Dialog.Ok

    Label {
        id: message
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
    }

    onAccepted: {
        if (updateAvailable)
            updater.openReleasePage()
    }

    Connections {
        target: dialog.updater
        // Outcomes: 0 update available, 1 up to date, 2 failed.
        function onUserCheckFinished(outcome, displayVersion) {
            dialog.updateAvailable = outcome === 0
            if (outcome === 0)
                message.text = "Talvoranex " + displayVersion + " is available. Open its release page to install it."
            else if (outcome === 1)
                message.text = "Talvoranex is up to date."
            else
                message.text = "The update check failed. Try again later."
            dialog.open()
        }
    }
}
