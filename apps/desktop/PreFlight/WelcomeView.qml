import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// The first screen after a first sign-in on this machine: what the product
// does, the organisation's consent line when it has one, and "Get started".
Item {
    id: root

    required property WelcomeViewModel viewModel
    property var onContinue: function() {}
    readonly property var primers: [
        { icon: "waveform", title: "Real-time coaching",
          detail: "Talvoranex listens to your calls and shows what to say next — objections, buying signals, and where you are in your script." },
        { icon: "lock.shield.fill", title: "Two quick permissions",
          detail: "Allow microphone + call-audio access through your sound server so it can hear both you and the customer. It only listens to the call app you pick." },
        { icon: "checkmark.seal.fill", title: "A 30-second check",
          detail: "Run a one-time pre-flight to confirm audio and your connection before your first call on this computer." },
        { icon: "quote.bubble.fill", title: "What you'll see on the call",
          detail: "A line to say next under “Say this”, objections and buying signals as they land, and a running discovery-coverage count — in a window beside your call." }
    ]

    implicitWidth: TalvoranexMetrics.onboardingWindowMinWidth
    implicitHeight: TalvoranexMetrics.onboardingWindowMinHeight

    // The screen's load: one per showing, cancelled when the screen goes.
    Component.onCompleted: {
        root.viewModel.startLoad()
        FocusMoves.moveTo(getStarted)
    }
    Component.onDestruction: root.viewModel.cancelLoad()

    OnboardingBackground {}

    ColumnLayout {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        width: Math.min(460, root.width - 80)
        height: root.height - 80
        spacing: TalvoranexMetrics.onboardingStepSpacing

        Item { Layout.fillHeight: true }

        PreFlightStepHeader {
            Layout.fillWidth: true
            systemImage: "waveform.circle.fill"
            title: "Welcome to Talvoranex"
            subtitle: "Your AI sales coach, live on every call."
            iconColor: TalvoranexColors.warmAccentDeep
            iconSize: TalvoranexMetrics.onboardingHeroIconSize
        }

        OnboardingCard {
            objectName: "primerCard"
            Layout.fillWidth: true
            implicitHeight: primerColumn.implicitHeight + 2 * TalvoranexMetrics.warmPreFlightCardPaddingVertical

            ColumnLayout {
                id: primerColumn
                width: parent.width
                spacing: TalvoranexMetrics.onboardingContentSpacing

                Repeater {
                    model: root.primers
                    delegate: RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 14
                        SymbolIcon {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 26
                            symbol: modelData.icon
                            size: 20
                            color: TalvoranexColors.warmAccentDeep
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 3
                            TxText {
                                text: modelData.title
                                font.family: TalvoranexFonts.onboardingBody.family
                                font.pixelSize: TalvoranexFonts.onboardingBody.pixelSize
                                font.bold: true
                                color: TalvoranexColors.warmInk
                            }
                            TxText {
                                Layout.fillWidth: true
                                text: modelData.detail
                                font: TalvoranexFonts.onboardingCaption
                                color: TalvoranexColors.warmInkSecondary
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
            }
        }

        OnboardingCard {
            objectName: "consentCard"
            visible: root.viewModel.consentLine !== ""
            Layout.fillWidth: true
            implicitHeight: consentColumn.implicitHeight + 2 * TalvoranexMetrics.warmPreFlightCardPaddingVertical

            ColumnLayout {
                id: consentColumn
                width: parent.width
                spacing: 6
                MicroLabel { text: "Say this at the start"; color: TalvoranexColors.warmLabel; tracking: 1.4 }
                TxText {
                    objectName: "consentLine"
                    Layout.fillWidth: true
                    text: "“" + root.viewModel.consentLine + "”"
                    font: TalvoranexFonts.onboardingBody
                    color: TalvoranexColors.warmInk
                    wrapMode: Text.WordWrap
                }
            }
        }

        Item { Layout.fillHeight: true }

        PreFlightPrimaryButtonStyle {
            id: getStarted
            objectName: "getStartedButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Get started"
            onClicked: root.onContinue()
        }
    }
}
