import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The brand header of the sign-in card: the app tile, the title and the subtitle.
ColumnLayout {
    id: root

    spacing: TalvoranexMetrics.warmSignInBrandGap

    Item {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: TalvoranexMetrics.warmSignInTileSize
        implicitHeight: TalvoranexMetrics.warmSignInTileSize

        SignInShadow {
            anchors.fill: parent
            cornerRadius: TalvoranexMetrics.warmSignInTileCornerRadius
            color: Qt.rgba(TalvoranexColors.warmChrome.r, TalvoranexColors.warmChrome.g, TalvoranexColors.warmChrome.b, 0.2)
            blurRadius: TalvoranexMetrics.warmSignInTileShadowRadius
            offsetY: TalvoranexMetrics.warmSignInTileShadowY
            fillColor: TalvoranexColors.warmChrome
        }
        Rectangle {
            objectName: "brandTile"
            anchors.fill: parent
            radius: TalvoranexMetrics.warmSignInTileCornerRadius
            color: TalvoranexColors.warmChrome
        }
        // The mark comes from the 80 px icon (two pixels per point), so the
        // first screen decodes no 1024 px image. A missing mark leaves the
        // plain tile.
        Image {
            objectName: "brandMark"
            anchors.centerIn: parent
            width: TalvoranexMetrics.warmSignInIconSize
            height: TalvoranexMetrics.warmSignInIconSize
            source: ResourceBundle.url("AppIcon-80", "png")
            sourceSize: Qt.size(2 * width, 2 * height)
            fillMode: Image.PreserveAspectCrop
            smooth: true
            mipmap: true
            visible: status === Image.Ready
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: TalvoranexMetrics.warmSignInTitleToSubtitle

        TxText {
            Layout.fillWidth: true
            text: "Sign in to Talvoranex"
            font: TalvoranexFonts.tracked(TalvoranexFonts.warmSignInTitle, -0.42)
            color: TalvoranexColors.warmInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }
        TxText {
            Layout.fillWidth: true
            text: "Use the account your manager invited."
            font: TalvoranexFonts.warmSignInSubtitle
            color: TalvoranexColors.warmLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
