import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The recording-consent tick of the next call; absent until a pre-flight pass exists.
Item {
    id: root
    property var session: null
    readonly property bool ticked: !!session && session.consentAttestedForNextCall
    visible: !!session && session.hasPassedPreFlight
    Layout.fillWidth: true
    implicitHeight: visible ? row.implicitHeight + 2 * TalvoranexMetrics.warmHomePickerPaddingVertical : 0
    objectName: "consent-attestation-toggle"
    Accessible.role: Accessible.CheckBox
    Accessible.checked: ticked
    Rectangle { anchors.fill: parent; radius: TalvoranexMetrics.warmHomePickerCornerRadius; color: TalvoranexColors.warmSurfaceMuted }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.topMargin: TalvoranexMetrics.warmHomePickerPaddingVertical
        anchors.bottomMargin: TalvoranexMetrics.warmHomePickerPaddingVertical
        anchors.leftMargin: TalvoranexMetrics.warmHomePickerPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmHomePickerPaddingHorizontal
        spacing: TalvoranexMetrics.warmHomeConsentGap
        // Every change of the tick (fill, border, check mark) eases in and out over 0.14 s.
        Rectangle {
            id: checkbox
            objectName: "consentCheckbox"
            readonly property int tickDuration: 140
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            width: TalvoranexMetrics.warmHomeCheckboxSize
            height: width
            radius: TalvoranexMetrics.warmHomeCheckboxCornerRadius
            color: root.ticked ? TalvoranexColors.warmChrome : TalvoranexColors.warmSurface
            border.width: 1
            // Clear as the border's own colour at no opacity, so it fades rather than darkens.
            border.color: Qt.rgba(TalvoranexColors.warmBorder.r, TalvoranexColors.warmBorder.g, TalvoranexColors.warmBorder.b,
                                  root.ticked ? 0 : 1)
            Behavior on color { ColorAnimation { objectName: "tickAnimation"; duration: checkbox.tickDuration; easing.type: Easing.InOutQuad } }
            Behavior on border.color { ColorAnimation { duration: checkbox.tickDuration; easing.type: Easing.InOutQuad } }
            SymbolIcon {
                objectName: "consentCheckmark"
                anchors.centerIn: parent
                opacity: root.ticked ? 1 : 0
                symbol: "checkmark"
                size: TalvoranexMetrics.warmHomeCheckboxGlyphSize
                font.weight: Font.Bold
                color: TalvoranexColors.warmSurface
                Behavior on opacity { NumberAnimation { duration: checkbox.tickDuration; easing.type: Easing.InOutQuad } }
            }
        }
        TxText {
            objectName: "consentText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "I will announce that this call is recorded"
            font: TalvoranexFonts.warmHomeConsentText
            lineHeightMode: Text.FixedHeight
            lineHeight: consentMetrics.height + 6.875
            color: TalvoranexColors.warmInkSecondary
        }
    }
    FontMetrics { id: consentMetrics; font: TalvoranexFonts.warmHomeConsentText }
    TapHandler { onTapped: root.session.consentAttestedForNextCall = !root.session.consentAttestedForNextCall }
    WarmKeyAction {
        cornerRadius: TalvoranexMetrics.warmHomePickerCornerRadius
        onActivated: root.session.consentAttestedForNextCall = !root.session.consentAttestedForNextCall
    }
}
