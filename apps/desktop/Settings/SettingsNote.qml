import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A pane's explanatory note: wraps, never truncated.
TxText {
    property real maximumWidth: -1

    Layout.fillWidth: true
    Layout.maximumWidth: maximumWidth > 0 ? maximumWidth : Number.POSITIVE_INFINITY
    font: TalvoranexFonts.warmSettingsRowNote
    color: TalvoranexColors.warmLabel
    wrapMode: Text.Wrap
}
