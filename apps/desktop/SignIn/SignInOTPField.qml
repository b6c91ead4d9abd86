import QtQuick
import Talvoranex.Design
import Talvoranex.SignIn

// Six boxes over one hidden entry. Every edit keeps the numeric characters of
// the entry's text, at most six of them, and reports them through `edited`;
// the boxes show `code` as the caller holds it.
Item {
    id: root

    property string code
    property bool isEnabled: true

    signal edited(string code)
    signal submitted()

    readonly property int count: SignInCodeFilter.length(root.code)

    function sanitized(text) { return SignInCodeFilter.sanitized(text) }

    implicitWidth: 6 * TalvoranexMetrics.signInOTPBoxWidth + 5 * TalvoranexMetrics.signInOTPGap
    implicitHeight: TalvoranexMetrics.signInOTPBoxHeight
    Accessible.role: Accessible.EditableText
    Accessible.name: "Verification code"

    TextInput {
        id: entry
        objectName: "codeEntry"
        anchors.fill: parent
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorDelegate: Item {}
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
        enabled: root.isEnabled
        activeFocusOnTab: true
        Accessible.name: "Verification code"
        Component.onCompleted: {
            text = root.code
            FocusMoves.moveTo(entry)
        }
        onTextEdited: {
            const kept = root.sanitized(text)
            if (kept !== text)
                text = kept
            root.edited(kept)
        }
        onAccepted: root.submitted()
    }

    // Reads are not filtered: what the caller holds is what the boxes show.
    Connections {
        target: root
        function onCodeChanged() {
            if (entry.text !== root.code)
                entry.text = root.code
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: TalvoranexMetrics.signInOTPGap
        enabled: false  // clicks go to the entry underneath

        Repeater {
            model: 6
            delegate: Rectangle {
                id: box
                required property int index
                readonly property bool filled: index < root.count
                readonly property bool active: index === root.count && root.isEnabled

                objectName: "otpBox" + index
                width: TalvoranexMetrics.signInOTPBoxWidth
                height: TalvoranexMetrics.signInOTPBoxHeight
                radius: TalvoranexMetrics.signInOTPBoxCornerRadius
                color: TalvoranexColors.warmSurface
                border.width: box.active ? 1.5 : 1
                border.color: box.filled ? TalvoranexColors.warmBorderHover
                                         : box.active ? TalvoranexColors.warmAccent : TalvoranexColors.warmBorder

                TxText {
                    anchors.centerIn: parent
                    visible: box.filled
                    text: box.filled ? SignInCodeFilter.characterAt(root.code, box.index) : ""
                    font: TalvoranexFonts.warmSignInOTPDigit
                    color: TalvoranexColors.warmInk
                }
                Rectangle {
                    objectName: "caret"
                    anchors.centerIn: parent
                    visible: box.active
                    width: TalvoranexMetrics.signInOTPCaretWidth
                    height: TalvoranexMetrics.signInOTPCaretHeight
                    radius: width / 2
                    color: TalvoranexColors.warmAccentInk
                }
            }
        }
    }
}
