#pragma once

#include <QString>

namespace tx::summary {

// "m:ss" of whole seconds, halves rounded away from zero; minutes are not
// capped (3,725 s gives "62:05"); negative or non-finite durations count as 0.
QString durationText(double seconds);

}  // namespace tx::summary
