import QtQuick
import Talvoranex.Design

// A small upper-case label in the warm eyebrow face.
WarmEyebrow {
    font: TalvoranexFonts.warmEyebrow
}
