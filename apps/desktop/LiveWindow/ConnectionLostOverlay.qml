import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.LiveWindow

// The card over the coaching column once the live stream is gone for good.
Rectangle {
    id: root

    // The controller's connectionBannerState.
    // The controller's connectionBannerState ("state" is taken by Item).
    property var connectionState: null
    readonly property var copy: LiveWindowRules.overlayCopy(root.connectionState)

    color: Qt.alpha(TalvoranexColors.warmCanvas, 0.82)
    Accessible.role: Accessible.StaticText
    Accessible.name: root.copy.title + ". " + root.copy.body + " " + root.copy.hint

    WarmShadow {
        anchors.fill: card
        radius: card.radius
        shadowColor: TalvoranexColors.warmCardShadowRaised
        blur: TalvoranexMetrics.warmCardShadowRadius
        offsetY: TalvoranexMetrics.warmCardShadowY
    }

    Rectangle {
        id: card
        objectName: "overlayCard"
        anchors.centerIn: parent
        width: Math.min(TalvoranexMetrics.connectionLostMaxWidth + 64, root.width - 64)
        height: column.implicitHeight + 56
        radius: TalvoranexMetrics.warmCardCornerRadius
        color: TalvoranexColors.warmSurface

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.topMargin: 28
            anchors.bottomMargin: 28
            anchors.leftMargin: 32
            anchors.rightMargin: 32
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: TalvoranexMetrics.connectionLostIconSize
                height: width
                radius: width / 2
                color: TalvoranexColors.warmAccentTint
                SymbolIcon {
                    objectName: "overlayIcon"
                    anchors.centerIn: parent
                    symbol: root.copy.iconName
                    size: 20
                    color: TalvoranexColors.warmAccentInk
                }
            }
            TxText {
                objectName: "overlayTitle"
                Layout.topMargin: 14
                Layout.fillWidth: true
                text: root.copy.title
                font: TalvoranexFonts.tracked(TalvoranexFonts.warmCurrentMove, -0.2625)
                color: TalvoranexColors.warmInk
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            TxText {
                objectName: "overlayBody"
                Layout.topMargin: 6
                Layout.fillWidth: true
                text: root.copy.body
                font: TalvoranexFonts.warmAimBody
                color: TalvoranexColors.warmLabel
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize + 7.8
            }
            Row {
                Layout.topMargin: 14
                Layout.alignment: Qt.AlignHCenter
                spacing: 7
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: TalvoranexMetrics.warmLiveDotSize
                    height: width
                    radius: width / 2
                    color: TalvoranexColors.warmAccent
                }
                TxText {
                    objectName: "overlayHint"
                    text: root.copy.hint
                    font: TalvoranexFonts.warmStatusLabel
                    color: TalvoranexColors.warmAccentInk
                }
            }
        }
    }
}
