import QtQuick
import Talvoranex.Design

// A pane's title.
TxText {
    property string title
    text: title
    font: TalvoranexFonts.tracked(TalvoranexFonts.warmSettingsTitle, -0.4)
    color: TalvoranexColors.warmInk
    Accessible.role: Accessible.Heading
    Accessible.name: title
}
