// The report's colours. Ink and text tones carry the content, the status
// colours carry meaning (pass, fail, warning), accent and legal violet mark
// structure; tints and panels are backgrounds.
#pragma once

#include "report/pdf/document.hpp"

namespace valmoro::report::pdf {

inline constexpr Color colorInk{25, 25, 30};
inline constexpr Color colorText{60, 60, 72};
inline constexpr Color colorMuted{100, 100, 110};
inline constexpr Color colorPass{22, 135, 67};
inline constexpr Color colorFail{200, 40, 40};
inline constexpr Color colorWarn{180, 110, 10};
inline constexpr Color colorAccent{94, 106, 210};
inline constexpr Color colorPanel{245, 246, 250};
inline constexpr Color colorPassTint{235, 248, 240};
inline constexpr Color colorFailTint{252, 238, 238};
inline constexpr Color colorCodeBg{245, 245, 248};
inline constexpr Color colorCodeBar{235, 236, 240};
inline constexpr Color colorWhite{255, 255, 255};
inline constexpr Color colorLegal{139, 92, 246};
// Used once each: the bar behind the name of a file with warnings, and the
// highlighted line of an XML preview.
inline constexpr Color colorWarnTint{255, 247, 225};
inline constexpr Color colorPreviewHighlight{232, 236, 255};

}  // namespace valmoro::report::pdf
