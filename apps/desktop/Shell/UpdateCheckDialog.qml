import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Talvoranex.Design
import Talvoranex.Shell

// The answer to a check the rep asked for from this dialog's window; each
// window that asks hosts one. Installing an update means opening its release
// page; nothing is downloaded here.
T.Dialog {
    id: dialog

    required property UpdateCheckRequests requests
    // The window it opens over: the one whose answers it shows.
    readonly property Window host: parent ? parent.Window.window : null
    property bool updateAvailable: false
    property string message
    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: dialog }

    title: "Software Update"
    // The middle of the window: the menu bar that holds the dialog is only a
    // strip along its top.
    anchors.centerIn: T.Overlay.overlay
    modal: true
    // Takes the keyboard while open: Escape closes it, Return presses the
    // default button, which has the focus.
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    // A fixed text width: sized by its own wrapped text, the dialog would
    // loop between the text's width and its own.
    contentWidth: TalvoranexMetrics.warmDialogContentWidth
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    topPadding: TalvoranexMetrics.warmCardPaddingVertical
    bottomPadding: TalvoranexMetrics.warmCardPaddingVertical
    leftPadding: TalvoranexMetrics.warmCardPaddingHorizontal
    rightPadding: TalvoranexMetrics.warmCardPaddingHorizontal

    // Each opening starts on the default button, wherever Tab left the focus last time.
    onAboutToShow: acceptButton.focus = true
    onAccepted: {
        if (dialog.updateAvailable)
            dialog.requests.openReleasePage()
    }

    T.Overlay.modal: Rectangle {
        color: TalvoranexColors.warmDialogBackdrop
    }
    background: WarmCard {
        borderColor: TalvoranexColors.warmBorder
    }

    contentItem: ColumnLayout {
        spacing: 0

        TxText {
            Layout.fillWidth: true
            text: dialog.title
            font: TalvoranexFonts.warmDialogTitle
            color: TalvoranexColors.warmInk
        }
        TxText {
            objectName: "updateCheckMessage"
            Layout.fillWidth: true
            Layout.topMargin: TalvoranexMetrics.warmDialogTitleToMessage
            text: dialog.message
            wrapMode: Text.Wrap
            font: TalvoranexFonts.warmBodyCopy
            color: TalvoranexColors.warmInkSecondary
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: TalvoranexMetrics.warmDialogMessageToButtons
            spacing: TalvoranexMetrics.warmButtonGap

            WarmButton {
                objectName: "updateCheckCancelButton"
                visible: dialog.updateAvailable
                text: "Cancel"
                onClicked: dialog.reject()
            }
            WarmButton {
                id: acceptButton
                objectName: "updateCheckAcceptButton"
                primary: true
                text: dialog.updateAvailable ? "Open" : "OK"
                onClicked: dialog.accept()
            }
        }
    }

    Connections {
        target: dialog.requests
        function onAnswered(window, outcome: int, displayVersion: string) {
            // A window closed since it asked does not bring the answer back.
            if (window !== dialog.host || !window.visible)
                return
            dialog.updateAvailable = outcome === SoftwareUpdater.UpdateAvailable
            if (outcome === SoftwareUpdater.UpdateAvailable)
                dialog.message = "Talvoranex " + displayVersion + " is available. Open its release page to install it."
            else if (outcome === SoftwareUpdater.UpToDate)
                dialog.message = "Talvoranex is up to date."
            else
                dialog.message = "The update check failed. Try again later."
            // On the next turn: an answer at once comes while the menu that
            // asked is still closing, and the keyboard it gives back is where
            // the dialog returns it.
            Qt.callLater(dialog.openOverShownHost)
        }
    }
    // Never on a hidden window: one closed before this turn would show the
    // stale answer when it shows again.
    function openOverShownHost() {
        if (dialog.host && dialog.host.visible)
            dialog.open()
    }
    // Closed with its window, so that it is not there when the window shows again.
    Connections {
        target: dialog.host
        function onVisibleChanged() {
            if (!dialog.host.visible)
                dialog.close()
        }
    }
}
