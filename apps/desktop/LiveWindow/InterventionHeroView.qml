import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Guidance
import Talvoranex.LiveWindow
import "Curves.js" as Curves

// The v2 say-this card: the phrase the backend wants said now, with its kind,
// tag and label. Reports each shown receipt and expires it at its display maximum.
Item {
    id: root

    // The hub's InterventionViewModel.
    property var viewModel: null

    readonly property var active: root.viewModel ? root.viewModel.active : undefined
    readonly property bool shows: root.active !== undefined && root.active !== null
    // The intervention drawn: the active one, or the last one while it fades out.
    property var drawn: null
    onActiveChanged: if (root.active !== undefined && root.active !== null) root.drawn = root.active
    readonly property bool hasDrawn: root.drawn !== undefined && root.drawn !== null
    readonly property int language: root.viewModel ? root.viewModel.language : 0
    readonly property string kindText: root.hasDrawn ? LiveWindowRules.interventionKindLabel(root.drawn.kind, root.language) : ""
    readonly property bool showsLabel: root.hasDrawn && !!root.drawn.label && root.drawn.label.length > 0
                                       && !LiveWindowRules.isRedundant(root.drawn.label, root.drawn.tag)

    Component.onCompleted: if (root.shows) root.drawn = root.active
    // Enters and leaves over the window's 0.2 s change of the shown sequence.
    opacity: root.shows ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { id: fade; duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
    Layout.fillWidth: true
    // Keeps its room while it fades out; the column relays out once, not on every frame.
    implicitHeight: root.visible ? card.implicitHeight : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: root.shows ? root.kindText + ". Say this: " + root.active.phrase : ""

    InterventionRenderReport {
        objectName: "interventionRenderReport"
        viewModel: root.viewModel
        receiptID: root.shows ? root.active.receiptID : "00000000-0000-0000-0000-000000000000"
    }

    // While it fades, the software renderer, which repaints what changed on
    // each frame, blends the card drawn once instead of its shadow, fill and
    // text. That renderer's layer starts opaque black, so the layer holds the
    // column's canvas under the card, out to the shadow's reach above and
    // beside it and down to the next section.
    Item {
        id: fadingArea
        readonly property real reach: TalvoranexMetrics.warmCardShadowRadius
        x: -fadingArea.reach
        y: TalvoranexMetrics.warmCardShadowY - fadingArea.reach
        width: root.width + 2 * fadingArea.reach
        height: root.height - fadingArea.y + TalvoranexMetrics.warmCoachingSectionGap
        layer.enabled: fade.running && fadingArea.GraphicsInfo.api === GraphicsInfo.Software

        Rectangle {
            anchors.fill: parent
            visible: fadingArea.layer.enabled
            color: TalvoranexColors.warmCanvas
        }

        WarmCard {
            id: card
            objectName: "interventionCard"
            x: fadingArea.reach
            y: -fadingArea.y
            width: root.width
            isFocused: true

            ColumnLayout {
                width: parent.width
                spacing: TalvoranexMetrics.warmCardInnerGap

                Row {
                    id: tagRow
                    Layout.fillWidth: true
                    spacing: TalvoranexMetrics.warmPhraseEyebrowGap
                    KindChip {
                        id: kindChip
                        objectName: "kindChip"
                        anchors.verticalCenter: parent.verticalCenter
                        kind: root.hasDrawn ? root.drawn.kind : null
                        language: root.language
                    }
                    TxText {
                        id: tagText
                        objectName: "interventionTag"
                        visible: root.hasDrawn && !!root.drawn.tag && root.drawn.tag.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, tagRow.width - kindChip.width - tagRow.spacing)
                        text: visible ? root.drawn.tag : ""
                        font: TalvoranexFonts.warmInterruptTag
                        color: kindChip.ink
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    TxText {
                        objectName: "interventionLabel"
                        visible: root.showsLabel
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, Math.min(implicitWidth, tagRow.width - kindChip.width - (tagText.visible ? tagText.width + tagRow.spacing : 0) - tagRow.spacing))
                        text: visible ? root.drawn.label : ""
                        font: TalvoranexFonts.warmHomePickerSubtitle
                        color: TalvoranexColors.warmLabel
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }

                SayThisHero {
                    objectName: "interventionPhrase"
                    heading: root.language === Coaching.GuidanceLanguage.De ? "Sag das" : "Say this"
                    phrase: root.hasDrawn ? root.drawn.phrase : ""
                    // No reserved lines, but the phrase keeps its tracking.
                    compact: true
                    tracking: TalvoranexFonts.Tracking.suggestedPhrase
                    // The card's own change curve when a new intervention takes its place.
                    crossFadeDuration: 200
                }
            }
        }
    }
}
