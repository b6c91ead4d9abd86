import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.LiveWindow

// The dark strip across the top of the call window and the home screen:
// mark, wordmark, who is coached with which script, the LIVE pill and call
// timer during a call, and the settings, end-call and sign-out actions.
Rectangle {
    id: root

    // The session controller (CoachingSessionState).
    property var session: null
    property var frozenNow: null
    // A function, or null: the gear is then shown disabled.
    property var onOpenSettings: null

    readonly property bool isActive: !!root.session && root.session.isActive
    readonly property string identity: root.session ? LiveWindowRules.identity(root.session.repName, root.session.activeScriptName) : ""

    implicitHeight: TalvoranexMetrics.warmTitlebarHeight
    height: TalvoranexMetrics.warmTitlebarHeight
    Layout.fillWidth: true
    Layout.preferredHeight: TalvoranexMetrics.warmTitlebarHeight
    color: TalvoranexColors.warmChrome

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: TalvoranexMetrics.warmTitlebarTrailingPadding
        spacing: 0

        // Room for the window manager's buttons.
        Item { Layout.preferredWidth: TalvoranexMetrics.trafficLightGutter }

        AppMarkChip { Layout.alignment: Qt.AlignVCenter }

        TxText {
            objectName: "wordmark"
            Layout.leftMargin: TalvoranexMetrics.warmWordmarkLeadingGap
            Layout.alignment: Qt.AlignVCenter
            text: "Talvoranex"
            font: TalvoranexFonts.tracked(TalvoranexFonts.warmWordmark, -0.13)
            color: TalvoranexColors.warmSurface
        }

        LivePill {
            objectName: "livePill"
            visible: root.isActive
            Layout.leftMargin: TalvoranexMetrics.warmLivePillLeadingGap
            Layout.alignment: Qt.AlignVCenter
            frozenNow: root.frozenNow
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: TalvoranexMetrics.warmTitlebarTrailingGap
        }

        RowLayout {
            spacing: TalvoranexMetrics.warmTitlebarTrailingGap
            Layout.alignment: Qt.AlignVCenter

            TxText {
                objectName: "identity"
                visible: root.identity.length > 0
                Layout.maximumWidth: TalvoranexMetrics.warmIdentityMaxWidth
                Layout.alignment: Qt.AlignVCenter
                text: root.identity
                font: TalvoranexFonts.warmIdentity
                color: TalvoranexColors.warmLabelOnDark
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignRight
            }

            CallTimerLabel {
                objectName: "callTimer"
                visible: root.isActive && !!root.session.callStartedAt
                Layout.alignment: Qt.AlignVCenter
                startedAt: root.isActive ? root.session.callStartedAt : null
                frozenNow: root.frozenNow
            }

            SettingsGearButton {
                objectName: "settingsGear"
                Layout.alignment: Qt.AlignVCenter
                action: root.onOpenSettings
            }

            GhostEndCallButton {
                objectName: "endCallButton"
                visible: root.isActive
                Layout.alignment: Qt.AlignVCenter
                pressAction: function() { root.session.requestEndCall() }
            }

            SignOutButton {
                objectName: "signOutButton"
                visible: !root.isActive
                Layout.alignment: Qt.AlignVCenter
                session: root.session
            }
        }
    }
}
